#pragma once

#include <functional>
#include <memory>

#include <wx/glcanvas.h>
#include <wx/image.h>

#include "foundation/AxisVector.h"
#include "toolpath/FrameRenderer.h"
#include "toolpath/LiveToolPath.h"
#include "toolpath/PreviewRecorder.h"
#include "toolpath/ViewMouse.h"

class ActualPositionSource;
class Clock;
class GlRenderSink;

// The tool-path view: shows the recorded preview by kind and tool, the live
// trail and the tool marker. Frames come only from IdleRender; paint events
// draw nothing. A rebuild records into a PreviewRecorder (on any thread) and
// hands the finished preview over with ShowPreview; the old one stays on
// screen until then.
class GCodeGrafic : public wxGLCanvas {
public:
    // actual: where the machine is, for the trail start and recordings; may be null.
    GCodeGrafic(wxWindow* parent, const Clock& clock, const ActualPositionSource* actual,
                const wxSize& size = wxDefaultSize);
    ~GCodeGrafic() override;

    // A recorder with the current settings, to be the head of a preview chain.
    std::unique_ptr<PreviewRecorder> NewRecorder(const ToolEntries& tools) const;
    // Takes over a finished preview; uploaded at the next frame.
    void ShowPreview(std::unique_ptr<Preview> preview);
    double GetTotalTime() const { return m_totalTime; }
    bool SetToolVisible(int tool, bool visible) { return m_frames.SetToolVisible(tool, visible); }
    // Shows the tool where a program line starts; unknown lines leave it.
    void SetToolOnCursor(int line);

    void UpdateActualPosition(const AxisVector& pos, bool yellow) { m_live.UpdateActualPosition(pos, yellow); }
    // Restarts the trail at the actual position; takes over "ToolPathMaxLines".
    void ResetLivePath();
    // Whether the machine runs (previews that draw slowly are then hidden).
    void SetBusySource(std::function<bool()> busy) { m_busy = std::move(busy); }

    void EnableDrawing() { m_frames.EnableDrawing(); }
    bool HasRendered() const { return m_frames.HasRendered(); }
    int GetRenderTime() const { return m_frames.GetRenderTime(); }
    // Called on every idle event; draws when the pacing allows.
    bool IdleRender();
    // Draws one frame now and returns it as an image (tests and tools).
    wxImage RenderToImage();
    FrameRenderer& Frames() { return m_frames; }
    // Rebuilds the machine box and keep-out frame from the current settings.
    void UpdateMachineModel();
    FrameRenderer::Inputs CurrentInputs() const;

private:
    void BindMouse();
    wxPoint Pixel(const wxMouseEvent& e) const;

    std::unique_ptr<wxGLContext> m_context;
    std::unique_ptr<GlRenderSink> m_sink;
    const ActualPositionSource* m_actual;
    LiveToolPath m_live;
    FrameRenderer m_frames;
    ViewMouse m_mouse;
    std::function<bool()> m_busy;
    double m_totalTime = 0.0;
};
