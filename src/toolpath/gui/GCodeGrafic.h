#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <wx/glcanvas.h>
#include <wx/image.h>
#include <wx/timer.h>

#include "foundation/AxisVector.h"
#include "toolpath/FrameRenderer.h"
#include "toolpath/LiveToolPath.h"
#include "toolpath/PreviewRecorder.h"
#include "toolpath/SceneSurface.h"
#include "toolpath/SceneSync.h"
#include "toolpath/ViewMouse.h"

class ActualPositionSource;
class wxMenu;
class Clock;
class GlRenderSink;
class MachineState;
class Transformation;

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
    // The preview handed over last: the one the next frame draws.
    const Preview* ShownPreview() const { return m_frames.NewestPreview(); }
    double GetTotalTime() const { return m_totalTime; }
    bool SetToolVisible(int tool, bool visible) { return m_frames.SetToolVisible(tool, visible); }
    // Shows the tool where a program line starts; unknown lines leave it.
    void SetToolOnCursor(int line);

    void UpdateActualPosition(const AxisVector& pos, bool yellow);
    // Restarts the trail at the actual position; takes over "ToolPathMaxLines".
    void ResetLivePath();
    // The trail and the tool position as drawn (tests and tools).
    const LiveToolPath& LivePath() const { return m_live; }
    // Whether the machine runs (previews that draw slowly are then hidden).
    void SetBusySource(std::function<bool()> busy) { m_busy = std::move(busy); }

    void EnableDrawing() { m_frames.EnableDrawing(); }
    bool HasRendered() const { return m_frames.HasRendered(); }
    int GetRenderTime() const { return m_frames.GetRenderTime(); }
    // Called on every idle event; draws when the pacing allows.
    bool IdleRender();
    // Draws what changed now, a new program's first part only (see
    // FrameRenderer::RenderChanges); nothing while hidden.
    bool RenderChangesNow();
    // As RenderChangesNow, in the event loop's next turn (a timer's, ahead
    // of idle): the caller's own work and the frame each stay short.
    void RenderChangesSoon();
    // Draws one frame now and returns it as an image (tests and tools).
    wxImage RenderToImage();
    // Line vertices the renderer is handed at a time (tests and tools).
    void SetDrawBatch(uint32_t vertices);
    // Off draws the program every frame instead of keeping it offscreen (tests and tools).
    void SetKeepStaticLayer(bool on);
    FrameRenderer& Frames() { return m_frames; }
    const FrameRenderer& Frames() const { return m_frames; }
    // Rebuilds the machine box and keep-out frame from the current settings;
    // call after the axis limits, the machine kind or the keep-out zone changed.
    void UpdateMachineModel();
    // The next FollowMachine rebuilds the machine model.
    void InvalidateMachineModel() { m_sync.InvalidateMachineModel(); }
    // Follows the machine on every display refresh: the settings, the work
    // transformation and the surface map of state, the tool table, the tool
    // in the spindle and how the spindle turns. Only what changed is rebuilt.
    void FollowMachine(const MachineState& state);
    // The probed surface the surface map hands over through FollowMachine; a
    // refused grid (fewer than two cells a direction, too few samples) shows nothing.
    bool SurfaceShown() const { return m_surface.Valid(); }

    // Reads logo.stl and arrow.stl from stlFolder and the tool shapes from
    // toolsFolder; what cannot be read is logged (a shape falls back to the
    // default shape, a missing logo leaves the logo screen empty, missing
    // arrows are drawn as lines).
    void LoadSceneModels(const std::string& stlFolder, const std::string& toolsFolder, int logoMaterial);
    // The same from the program's STL and tools folders, with the dealer's logo material.
    void LoadSceneModels();
    // The tool table's tools, for the shape of the tool in use.
    void SetToolEntries(ToolEntries tools) { m_frames.Marker().SetTools(std::move(tools)); }
    void SetCurrentTool(int toolNumber);
    // How the spindle turns (ViewAnimation::Spin); the marker turns with it.
    void SetSpinMode(int mode) { m_spinMode = mode; }
    int SpinMode() const { return m_spinMode; }

    // A workpiece model shown with the program; a file that does not read
    // keeps the previous model and returns false. mode is not used.
    bool LoadModel(const std::string& path, int mode);
    // The same with a model read before.
    void SetModel(const StlMesh& mesh) { m_frames.Model().Set(mesh); }
    // The tool whose paths follow the model: from the next recording on
    // they take their Z from the A axis.
    void SetModelTool(int tool)
    {
        m_modelTool = tool;
        m_modelToolMode = true;
    }
    int ModelTool() const { return m_modelTool; }
    bool GetModelExtents(XyzVector& min, XyzVector& max) const { return m_frames.Model().GetExtents(min, max); }
    void SetModelOffset(const XyzVector& offset) { m_frames.Model().SetOffset(offset); }
    FrameRenderer::Inputs CurrentInputs() const;

    // Frames the program, or the machine while none is loaded, at the next frame.
    void FitView();
    // A standard view (ViewState::Mode), framed anew even when it is shown already.
    void ShowStandardView(int mode);

    // The context menu at a window position; a choice changes the GUI settings,
    // which the next frame reads.
    void ShowViewMenu(const wxPoint& at);
    // How the menu is popped up (tests pick an item instead of waiting on a person).
    using MenuPopup = std::function<void(wxMenu& menu, const wxPoint& at)>;
    void SetMenuPopup(MenuPopup popup) { m_popup = std::move(popup); }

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
    MenuPopup m_popup;
    SceneSurface m_surface;
    SceneSync m_sync;
    int m_spinMode = 0;
    bool m_tangential = false;
    int m_modelTool = 0;
    bool m_modelToolMode = false;
    double m_totalTime = 0.0;
    wxTimer m_renderSoon;
};
