#include "toolpath/gui/GCodeGrafic.h"

#include <wx/dcclient.h>

#include "interpreter/ActualPositionSource.h"
#include "parameters/AxisMapping.h"
#include "parameters/AxisParameters.h"
#include "parameters/GeneralSettings.h"
#include "parameters/GuiParameters.h"
#include "toolpath/gui/GlRenderSink.h"

namespace {
wxGLAttributes CanvasAttributes()
{
    wxGLAttributes a;
    a.PlatformDefaults().RGBA().DoubleBuffer().MinRGBA(8, 8, 8, 8).Depth(16).Stencil(0).EndList();
    return a;
}
} // namespace

GCodeGrafic::GCodeGrafic(wxWindow* parent, const Clock& clock, const ActualPositionSource* actual, const wxSize& size)
    : wxGLCanvas(parent, CanvasAttributes(), wxID_ANY, wxDefaultPosition, size, wxFULL_REPAINT_ON_RESIZE, "GLCanvas"),
      m_context(std::make_unique<wxGLContext>(this)), m_sink(std::make_unique<GlRenderSink>(*this, *m_context)),
      m_actual(actual), m_live(TheGuiParameters().toolPathMaxLines), m_frames(*m_sink, clock, m_live),
      m_mouse(m_frames, *m_sink)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // Frames come from the idle handler only.
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) { wxPaintDC dc(this); });
    Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        Refresh(true);
        e.Skip();
    });
    BindMouse();
    ResetLivePath();
}

wxPoint GCodeGrafic::Pixel(const wxMouseEvent& e) const
{
    const double f = GetContentScaleFactor();
    return wxPoint(static_cast<int>(e.GetX() * f), static_cast<int>(e.GetY() * f));
}

void GCodeGrafic::BindMouse()
{
    auto press = [this](wxMouseEvent& e) {
        const wxPoint p = Pixel(e);
        if (e.GetEventType() == wxEVT_RIGHT_DOWN)
            m_mouse.RightDown(p.x, p.y);
        else
            m_mouse.LeftDown(p.x, p.y);
        if (!HasCapture())
            CaptureMouse();
    };
    auto release = [this](wxMouseEvent&) {
        m_mouse.Release();
        if (HasCapture())
            ReleaseMouse();
    };
    Bind(wxEVT_LEFT_DOWN, press);
    Bind(wxEVT_RIGHT_DOWN, press);
    Bind(wxEVT_LEFT_UP, release);
    Bind(wxEVT_RIGHT_UP, release);
    Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent&) { m_mouse.LeftDoubleClick(); });
    Bind(wxEVT_MOTION, [this](wxMouseEvent& e) {
        const wxPoint p = Pixel(e);
        m_mouse.Move(p.x, p.y);
    });
    Bind(wxEVT_MOUSEWHEEL, [this](wxMouseEvent& e) { m_mouse.Wheel(e.GetWheelRotation()); });
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { m_mouse.Release(); });
}

GCodeGrafic::~GCodeGrafic()
{
    // The buffers are released by the members; their context must be current.
    SetCurrent(*m_context);
}

std::unique_ptr<PreviewRecorder> GCodeGrafic::NewRecorder(const ToolEntries& tools) const
{
    return std::make_unique<PreviewRecorder>(PreviewSettings::FromCurrent(), tools, m_actual);
}

void GCodeGrafic::ShowPreview(std::unique_ptr<Preview> preview)
{
    m_totalTime = preview ? preview->totalTime : 0.0;
    m_frames.SetPreview(std::shared_ptr<Preview>(std::move(preview)));
}

void GCodeGrafic::SetToolOnCursor(int line)
{
    const Preview* p = m_frames.NewestPreview();
    XyzVector start;
    if (p && p->lineStarts.Get(line, start))
        m_live.SetToolPosition(start);
}

void GCodeGrafic::ResetLivePath()
{
    const AxisVector actual = m_actual ? m_actual->GetActualPosition() : AxisVector();
    TheGuiParameters().toolPathMaxLines =
        m_live.Reset(TheGuiParameters().toolPathMaxLines, *TheAxisParameters(), *TheAxisMapping(), actual);
}

void GCodeGrafic::UpdateMachineModel()
{
    const auto general = TheGeneralSettings();
    const MachineBox box = MachineBox::Build(*TheAxisParameters(), *general, TheAxisMapping()->IsAxisActive(2));
    m_frames.Scene().SetMachine(box, MachineBox::KeepoutFrame(*general));
    const float center[3] = {box.centerX, -box.centerYNeg, box.centerZ}; // machine X, Y, Z
    m_frames.SetMachineCenter(center);
}

FrameRenderer::Inputs GCodeGrafic::CurrentInputs() const
{
    FrameRenderer::Inputs in;
    in.shown = IsShownOnScreen();
    const wxSize size = GetClientSize() * GetContentScaleFactor();
    in.width = size.x;
    in.height = size.y;
    in.viewMode = TheGuiParameters().viewMode;
    in.showMainObject = TheGuiParameters().showMainObject;
    in.refreshCut = TheGuiParameters().refreshCut;
    in.machineBusy = m_busy && m_busy();
    return in;
}

bool GCodeGrafic::IdleRender()
{
    return m_frames.IdleRender(CurrentInputs());
}

wxImage GCodeGrafic::RenderToImage()
{
    m_sink->CaptureNextFrame();
    if (!m_frames.Render(CurrentInputs()))
        return wxImage();
    return m_sink->Captured();
}
