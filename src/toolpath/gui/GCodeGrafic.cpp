/*
 * Hosts the tool-path view in a wxWidgets OpenGL canvas and ties window events, previews, live
 * positions and settings to the renderer. The mouse handler, surface and scene sync all work on
 * the one FrameRenderer. Paint events and mouse moves draw nothing themselves; drawing happens in
 * IdleRender, RenderChangesNow and RenderToImage, each with a fresh set from CurrentInputs. The
 * first two also store the resulting coordinate scale in the GUI settings.
 */
#include "toolpath/gui/GCodeGrafic.h"

#include <wx/dcclient.h>
#include <wx/menu.h>

#include "coordinates/SurfaceMapping.h"
#include "foundation/Folders.h"
#include "foundation/LogMessage.h"
#include "interpreter/ActualPositionSource.h"
#include "interpreter/MachineState.h"
#include "interpreter/TextCatalog.h"
#include "parameters/AxisMapping.h"
#include "parameters/AxisParameters.h"
#include "parameters/GeneralSettings.h"
#include "parameters/GuiParameters.h"
#include "parameters/SettingsStore.h"
#include "parameters/ToolTable.h"
#include "toolpath/CoordFrame.h"
#include "toolpath/StlReader.h"
#include "toolpath/ToolShapes.h"
#include "toolpath/ViewMenu.h"
#include "toolpath/gui/GlRenderSink.h"

namespace {
wxGLAttributes CanvasAttributes()
{
    wxGLAttributes a;
    a.PlatformDefaults().RGBA().DoubleBuffer().MinRGBA(8, 8, 8, 8).Depth(16).Stencil(0).EndList();
    return a;
}
} // namespace

// The members build on each other: the sink needs the context, the frames need the sink and live
// path, and mouse, surface and sync need the frames. C++ initialises in declaration order, so the
// class must declare them in this order.
GCodeGrafic::GCodeGrafic(wxWindow* parent, const Clock& clock, const ActualPositionSource* actual, const wxSize& size)
    : wxGLCanvas(parent, CanvasAttributes(), wxID_ANY, wxDefaultPosition, size, wxFULL_REPAINT_ON_RESIZE, "GLCanvas"),
      m_context(std::make_unique<wxGLContext>(this)), m_sink(std::make_unique<GlRenderSink>(*this, *m_context)),
      m_actual(actual), m_live(TheGuiParameters().toolPathMaxLines), m_frames(*m_sink, clock, m_live),
      m_mouse(m_frames, *m_sink), m_surface(m_frames.Scene()), m_sync(m_frames, m_surface)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // Frames come from the idle handler only; a window that was uncovered
    // needs one even when nothing it shows changed.
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
        // A paint handler has to create this even when it draws nothing; on Windows the area would
        // otherwise stay invalid and paint events would keep coming.
        wxPaintDC dc(this);
        m_frames.RequestFrame();
    });
    // Handled without Skip, so the background is not cleared between frames, which would flicker.
    Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        Refresh(true);
        e.Skip();
    });
    BindMouse();
    m_renderSoon.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { RenderChangesNow(); });
    // The tool stands where the machine is; the trail stays empty until the
    // first position update (the logo shows until the machine is known).
    const AxisVector at = m_actual ? m_actual->GetActualPosition() : AxisVector();
    m_live.SetToolPosition(XyzVector(at[0], at[1], at[2]));
}

wxPoint GCodeGrafic::Pixel(const wxMouseEvent& e) const
{
    // Mouse positions are in logical units while frames are sized in physical pixels: at a factor
    // of 2, (100, 50) becomes (200, 100). CurrentInputs scales the size by the same factor.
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
        // The capture keeps a drag going outside the window and brings the button release back
        // here. The check prevents a second capture when the other button goes down during a drag.
        if (!HasCapture())
            CaptureMouse();
    };
    // Serves both buttons, so letting go of either one ends the drag, whichever button began it.
    auto release = [this](wxMouseEvent&) {
        m_mouse.Release();
        if (HasCapture())
            ReleaseMouse();
    };
    Bind(wxEVT_LEFT_DOWN, press);
    Bind(wxEVT_RIGHT_DOWN, press);
    Bind(wxEVT_LEFT_UP, release);
    Bind(wxEVT_RIGHT_UP, release);
    // wxWidgets sends this event in place of the second press, so the press handler does not start
    // another pan.
    Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent&) { m_mouse.LeftDoubleClick(); });
    Bind(wxEVT_RIGHT_DCLICK, [this](wxMouseEvent& e) {
        // Drag and capture end before the menu opens, since the menu needs the mouse for itself.
        m_mouse.Release();
        if (HasCapture())
            ReleaseMouse();
        // The position is passed unscaled: menus are placed in window coordinates, not GL pixels.
        ShowViewMenu(e.GetPosition());
    });
    Bind(wxEVT_MOTION, [this](wxMouseEvent& e) {
        const wxPoint p = Pixel(e);
        m_mouse.Move(p.x, p.y);
    });
    Bind(wxEVT_MOUSEWHEEL, [this](wxMouseEvent& e) {
        const wxPoint p = Pixel(e);
        m_mouse.Wheel(e.GetWheelRotation(), p.x, p.y);
    });
    // The capture is already gone here, so ReleaseMouse must not be called; only the drag is
    // ended.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { m_mouse.Release(); });
}

// A destructor's body runs before its members are destroyed, so the context is already current
// when they go.
GCodeGrafic::~GCodeGrafic()
{
    // The buffers are released by the members; their context must be current.
    SetCurrent(*m_context);
}

std::unique_ptr<PreviewRecorder> GCodeGrafic::NewRecorder(const ToolEntries& tools) const
{
    PreviewSettings settings = PreviewSettings::FromCurrent();
    settings.modelToolMode = m_modelToolMode;
    settings.modelTool = m_modelTool;
    return std::make_unique<PreviewRecorder>(settings, tools, m_actual);
}

void GCodeGrafic::ShowPreview(std::unique_ptr<Preview> preview)
{
    // Read before the next line moves the pointer away and leaves it null. A null preview sets the
    // time to 0.
    m_totalTime = preview ? preview->totalTime : 0.0;
    m_frames.SetPreview(std::shared_ptr<Preview>(std::move(preview)));
}

void GCodeGrafic::SetToolOnCursor(int line)
{
    const Preview* p = m_frames.NewestPreview();
    XyzVector start;
    // Without a preview, or for a line with no recorded start, the tool stays where it is.
    if (p && p->lineStarts.Get(line, start))
        m_live.SetToolPosition(start);
}

void GCodeGrafic::UpdateActualPosition(const AxisVector& pos, bool yellow)
{
    m_live.UpdateActualPosition(pos, yellow, *TheAxisParameters(), *TheAxisMapping());
}

void GCodeGrafic::ResetLivePath()
{
    const AxisVector actual = m_actual ? m_actual->GetActualPosition() : AxisVector();
    TheGuiParameters().toolPathMaxLines =
        m_live.Reset(TheGuiParameters().toolPathMaxLines, *TheAxisParameters(), *TheAxisMapping(), actual);
}

void GCodeGrafic::UpdateMachineModel()
{
    // Unlike FollowMachine, this hands over the settings alone; the other sources keep their
    // defaults.
    m_sync.InvalidateMachineModel();
    SceneSync::Sources sources;
    sources.settings = TheSettingsStore().Current();
    m_sync.Follow(sources);
}

void GCodeGrafic::FollowMachine(const MachineState& state)
{
    SceneSync::Sources sources;
    sources.settings = TheSettingsStore().Current();
    // The worker changes the live node while a program runs.
    const TransformationView work = state.GetPublishedTrans();
    // Points to the local copy, which ends with this function, so the pointer must not be kept
    // beyond the Follow call.
    sources.work = &work;
    sources.surface = &TheSurfaceMapping();
    sources.tools = &TheToolTable();
    m_sync.Follow(sources);
    SetCurrentTool(state.GetCurrTool());
    // Clockwise wins if both bits are set; with neither the spindle is shown at rest.
    SetSpinMode(state.GetModeBit(MsbSpindleCw)    ? ViewAnimation::SpinClockwise
                : state.GetModeBit(MsbSpindleCcw) ? ViewAnimation::SpinCounterClockwise
                                                  : ViewAnimation::SpinOff);
    m_tangential = state.IsTangentialMode();
}

void GCodeGrafic::LoadSceneModels(const std::string& stlFolder, const std::string& toolsFolder, int logoMaterial)
{
    // Logo and arrows are read in separate try blocks, so a failure of one is logged and the rest
    // still loads.
    try {
        m_frames.Logo().SetModel(StlReader::ReadFile(stlFolder + "/logo.stl"), logoMaterial);
    } catch (const StlError& e) {
        LogMessage(Log3DGraphics | LogError, "Grafic: logo not read: %s", e.what());
    }
    try {
        m_frames.Scene().SetArrowModel(StlReader::ReadFile(stlFolder + "/arrow.stl"));
    } catch (const StlError& e) {
        LogMessage(Log3DGraphics | LogError, "Grafic: coordinate arrows not read: %s", e.what());
    }
    std::vector<ToolShapes::Shape> shapes;
    // Shapes are added in number order, so a shape's place in the vector is its number.
    for (int i = 0; i < ToolShapes::Count; ++i)
        shapes.push_back(ToolShapes::Load(toolsFolder, i));
    m_frames.Marker().SetShapes(std::move(shapes));
}

void GCodeGrafic::LoadSceneModels()
{
    LoadSceneModels(Utils::GetStlFolder(), Utils::GetToolsFolder(), LogoScreen::DealerMaterial());
}

void GCodeGrafic::SetCurrentTool(int toolNumber)
{
    m_frames.Marker().SetCurrentTool(toolNumber);
    // Depends on the tool as well as the mode, so it is worked out again at each tool change: with
    // model tool 5 it is on for tool 5 and off for tool 6.
    m_live.SetDepthFromA(m_modelToolMode && toolNumber == m_modelTool);
}

// The second argument is ignored. A file that cannot be read throws before SetModel is reached, so
// the model shown before stays.
bool GCodeGrafic::LoadModel(const std::string& path, int)
{
    try {
        SetModel(StlReader::ReadFile(path));
        return true;
    } catch (const StlError& e) {
        LogMessage(Log3DGraphics | LogError, "Grafic: model not loaded: %s", e.what());
        return false;
    }
}

FrameRenderer::Inputs GCodeGrafic::CurrentInputs() const
{
    FrameRenderer::Inputs in;
    in.shown = IsShownOnScreen();
    const wxSize size = GetClientSize() * GetContentScaleFactor();
    in.width = size.x;
    in.height = size.y;
    const GuiParameters& gui = TheGuiParameters();
    in.viewMode = gui.viewMode;
    in.showMainObject = gui.showMainObject;
    in.refreshCut = gui.refreshCut;
    // The callback is optional; without one the machine counts as not busy.
    in.machineBusy = m_busy && m_busy();
    // Filled by position, so the order here must match that of the scene's members.
    in.scene = {gui.showMachine, gui.simpleMachine, gui.showCoordSys};
    in.spinMode = m_spinMode;
    in.tangential = m_tangential;
    return in;
}

void GCodeGrafic::FitView()
{
    // Also sets where the double-click alternation starts: with a preview the program is framed
    // now, and the next double-click turns to the machine.
    m_frames.View().fitToProgram = m_frames.NewestPreview() != nullptr;
    m_frames.RequestFit();
    m_frames.RequestFrame();
    Refresh(false);
}

void GCodeGrafic::ShowStandardView(int mode)
{
    TheGuiParameters().viewMode = mode;
    FitView();
}

void GCodeGrafic::ShowViewMenu(const wxPoint& at)
{
    wxMenu menu;
    for (const ViewMenu::Item& item : ViewMenu::Items(TheGuiParameters())) {
        if (item.separatorBefore)
            menu.AppendSeparator();
        menu.AppendCheckItem(item.id, wxString::FromUTF8(TextCatalog::Translate(item.text)))->Check(item.checked);
    }
    // Bound to the menu itself, so the canvas needs no handlers for these ids. The choice reaches
    // the picture through the settings that CurrentInputs reads.
    menu.Bind(wxEVT_MENU, [](wxCommandEvent& e) { ViewMenu::Apply(e.GetId(), TheGuiParameters()); });
    // The menu lives on this stack frame, so a replacement popup has to be finished with it before
    // returning.
    if (m_popup)
        m_popup(menu, at);
    else
        PopupMenu(&menu, at);
}

bool GCodeGrafic::IdleRender()
{
    const FrameRenderer::Inputs in = CurrentInputs();
    const bool drawn = m_frames.IdleRender(in);
    // Warm-up uses idle passes that drew nothing, so it does not add to the time of a drawn frame.
    if (drawn)
        TheGuiParameters().coordScale = m_frames.CoordScale();
    else if (!m_frames.WarmedUp())
        m_frames.WarmUp(in);
    return drawn;
}

bool GCodeGrafic::RenderChangesNow()
{
    if (!IsShownOnScreen())
        return false;
    const bool drawn = m_frames.RenderChanges(CurrentInputs());
    if (drawn)
        TheGuiParameters().coordScale = m_frames.CoordScale();
    return drawn;
}

void GCodeGrafic::RenderChangesSoon()
{
    // A running timer is left alone, so a burst of calls ends in one render about a millisecond
    // after the first; restarting it would put the render off with each call.
    if (!m_renderSoon.IsRunning())
        m_renderSoon.StartOnce(1);
}

void GCodeGrafic::SetDrawBatch(uint32_t vertices)
{
    m_sink->SetDrawBatch(vertices);
}

void GCodeGrafic::SetKeepStaticLayer(bool on)
{
    m_sink->SetKeepStaticLayer(on);
}

wxImage GCodeGrafic::RenderToImage()
{
    // The capture has to be asked for before rendering, as it applies to the next frame. If no
    // frame is drawn, the caller gets an empty image.
    m_sink->CaptureNextFrame();
    if (!m_frames.Render(CurrentInputs()))
        return wxImage();
    return m_sink->Captured();
}
