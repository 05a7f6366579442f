#include "SquareMachine.h"
#include "coordinates/SurfaceMapping.h"
#include "foundation/FakeClock.h"
#include "interpreter/MachineState.h"
#include "interpreter/MachineStateBit.h"
#include "mainwindow/FrameTestDriver.h"
#include "mainwindow/ParserOwner.h"
#include "mainwindow/ProgramSession.h"
#include "mainwindow/gui/Dodizor2Frame.h"
#include "mainwindow/gui/FrameEditCommands.h"
#include "motion/SimTestSupport.h"
#include "motion/Simulation.h"
#include "parameters/AxisParameters.h"
#include "parameters/GeneralSettings.h"
#include "parameters/GuiParameters.h"
#include "parameters/SettingsStore.h"
#include "parameters/SysVar.h"
#include "parameters/TableFiles.h"
#include "parameters/ToolTable.h"
#include "support/TempFolder.h"
#include "support/gui/GuiTest.h"
#include "support/gui/Screenshot.h"
#include "support/gui/WindowCapture.h"
#include "toolpath/ViewFit.h"
#include "toolpath/ViewMatrices.h"
#include "toolpath/ViewState.h"
#include "toolpath/gui/GCodeGrafic.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <optional>
#include <string>

#include <wx/checklst.h>
#include <wx/dialog.h>
#include <wx/uiaction.h>

namespace {

// The main window on a simulated machine; its timer tick is called by hand.
class MainFrameToolPathTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        if (IsSkipped())
            return;
        UseThreeAxisMachine(Context());
        BeforeFrame();
        m_frame = new Dodizor2Frame(nullptr, [](int) { return true; });
        m_frame->Show();
        m_frame->AttachSimulation(m_clock);
        FlushGui(m_frame);
    }
    void TearDown() override
    {
        TheSurfaceMapping().Clear();
        if (m_frame && m_frame->Machine())
            FailIfLeftRunning(*m_frame->Machine(), m_clock);
        if (m_frame)
            m_frame->Destroy();
        FlushGui();
        GuiTest::TearDown();
    }
    virtual void BeforeFrame() {}
    void Tick()
    {
        FlushGui(m_frame);
        m_frame->OnTimer1();
    }
    FrameRenderer& View() { return m_frame->ToolPathView()->Frames(); }
    // Loads as File > Open does and draws the first frame of the program.
    void Load(const std::string& path)
    {
        m_frame->LoadNcFile(path);
        for (int i = 0; i < 20 && m_frame->Session()->Owner().IsBusy(); ++i) {
            m_frame->Session()->WaitForJob();
            Tick();
        }
        ASSERT_FALSE(m_frame->Session()->Owner().IsBusy());
        Tick();
        Draw();
        ASSERT_NE(View().DrawnPreview(), nullptr) << path;
    }
    void Draw()
    {
        FlushGui(m_frame);
        m_frame->ToolPathView()->RenderToImage();
    }
    // Where the camera stands and looks.
    std::string Camera()
    {
        const ViewState& v = View().View();
        char text[400];
        snprintf(text, sizeof text,
                 "mode %d fov %.3f scale %.4f rot %.2f %.2f steps %.2f %.2f pan %.3f %.3f centre %.3f %.3f %.3f "
                 "eye %.3f",
                 TheGuiParameters().viewMode, v.fieldOfView, v.scale, v.rotX, v.rotY, v.rotStepX, v.rotStepY, v.panX,
                 v.panY, v.center[0], v.center[1], v.center[2], v.eyeDistance);
        return text;
    }
    // Where the middle of the part shows in the window (rows from the bottom).
    ViewMatrices::Point PartOnScreen()
    {
        const FrameRenderer::LastFrame& last = View().Last();
        ViewMatrices::Matrix camera{}, projection{};
        for (int i = 0; i < 16; ++i) {
            camera[i] = last.camera.m[i];
            projection[i] = last.projection.m[i];
        }
        const float* c = View().View().center;
        const auto shown =
            ViewMatrices::Project({c[0], c[2], -c[1]}, camera, projection, {0, 0, last.width, last.height});
        EXPECT_TRUE(shown.has_value());
        return shown.value_or(ViewMatrices::Point{});
    }
    // A drag across the view with the real pointer, dx pixels to the right
    // and half as far down, then a frame.
    void Drag(wxMouseButton button, int dx)
    {
        GCodeGrafic& view = *m_frame->ToolPathView();
        const wxRect area = view.GetScreenRect();
        const wxPoint from = area.GetPosition() + wxPoint(area.width / 2, area.height / 2);
        wxUIActionSimulator sim;
        sim.MouseMove(from);
        FlushGui(m_frame);
        sim.MouseDown(button);
        FlushGui(m_frame);
        for (int step = 1; step <= 4; ++step) {
            sim.MouseMove(from + wxPoint(dx * step / 4, dx * step / 8));
            FlushGui(m_frame);
        }
        sim.MouseUp(button);
        FlushGui(m_frame);
        Draw();
    }
    // A turn of the wheel over the middle of the view, as the mouse sends it.
    void Wheel(int rotation)
    {
        GCodeGrafic& view = *m_frame->ToolPathView();
        wxMouseEvent e(wxEVT_MOUSEWHEEL);
        e.SetEventObject(&view);
        e.m_x = view.GetClientSize().x / 2;
        e.m_y = view.GetClientSize().y / 2;
        e.m_wheelRotation = rotation;
        e.m_wheelDelta = 120;
        view.GetEventHandler()->ProcessEvent(e);
    }
    // Window points (rows from the bottom) by the last frame's matrices.
    std::optional<ViewMatrices::Point> OnScreen(const ViewMatrices::Point& machine)
    {
        const FrameRenderer::LastFrame& last = View().Last();
        ViewMatrices::Matrix camera{}, projection{};
        std::copy(last.camera.m, last.camera.m + 16, camera.begin());
        std::copy(last.projection.m, last.projection.m + 16, projection.begin());
        return ViewMatrices::Project({machine[0], machine[2], -machine[1]}, camera, projection,
                                     {0, 0, last.width, last.height});
    }
    // How a box of machine coordinates shows: whether all of it is in the
    // window, and the larger share of the width or height it spans.
    struct Shown {
        bool inside = true;
        double share = 0;
    };
    Shown BoxOnScreen(const ViewFit::Extents& e)
    {
        const FrameRenderer::LastFrame& last = View().Last();
        double lo[2] = {1e30, 1e30}, hi[2] = {-1e30, -1e30};
        Shown s;
        for (int c = 0; c < 8; ++c) {
            const auto p =
                OnScreen({c & 1 ? e.max[0] : e.min[0], c & 2 ? e.max[1] : e.min[1], c & 4 ? e.max[2] : e.min[2]});
            if (!p || (*p)[2] <= 0 || (*p)[2] >= 1)
                return Shown{false, 0};
            for (int a = 0; a < 2; ++a) {
                lo[a] = std::min(lo[a], (*p)[a]);
                hi[a] = std::max(hi[a], (*p)[a]);
            }
        }
        s.inside = lo[0] >= -0.5 && lo[1] >= -0.5 && hi[0] <= last.width + 0.5 && hi[1] <= last.height + 0.5;
        s.share = std::max((hi[0] - lo[0]) / last.width, (hi[1] - lo[1]) / last.height);
        return s;
    }
    ViewFit::Extents Machine()
    {
        const MachineBox* b = View().Scene().Machine();
        EXPECT_NE(b, nullptr);
        ViewFit::Extents e;
        if (b) {
            e = Box(b->xLow, -b->yLowNeg, b->zLow, b->xHigh, -b->yHighNeg, b->zHigh);
        }
        return e;
    }
    static ViewFit::Extents Box(float x0, float y0, float z0, float x1, float y1, float z1)
    {
        ViewFit::Extents e;
        const float lo[3] = {std::min(x0, x1), std::min(y0, y1), std::min(z0, z1)};
        const float hi[3] = {std::max(x0, x1), std::max(y0, y1), std::max(z0, z1)};
        std::copy(lo, lo + 3, e.min);
        std::copy(hi, hi + 3, e.max);
        return e;
    }
    std::string Program(const char* name, const char* text)
    {
        if (m_folder.Path().empty()) {
            EXPECT_TRUE(m_folder.Create("toolpathview"));
        }
        const std::string path = m_folder.Path() + "/" + name;
        std::ofstream(path) << "%\n" << text << "M30\n";
        return path;
    }

    FakeClock m_clock;
    Dodizor2Frame* m_frame = nullptr;
    TempFolder m_folder;
};

TEST_F(MainFrameToolPathTest, ViewShowsTheMachineFromTheStart)
{
    const MachineBox* box = View().Scene().Machine();
    ASSERT_NE(box, nullptr) << "built when the view was attached";
    EXPECT_EQ(box->xLow, -100);
    EXPECT_EQ(box->xHigh, 100);
}

// A drum turned by A about the X axis (the axis through Y 0, Z 0).
class MainFrameDrumTest : public MainFrameToolPathTest {
protected:
    void BeforeFrame() override
    {
        const int names[AxisMapping::NumSlots] = {1, 2, 3, 4, 0, 0, 0, 0, 0};
        Context().Settings().EditAxisParameters([](AxisParameters& p) {
            p.Axis[3].MaxVelocity = 100;
            p.Axis[3].DisplayAxis = true;
            p.DrumAxis = 0;
            p.DrumPos = XyzVector(0, 0, 0);
        });
        Context().Settings().EditAxisMapping([&](AxisMapping& m) { m.Assign(names, 0, *TheAxisParameters()); });
    }
};

// Right after the start, before any homing or load restarted the trail,
// the trail of a move is drawn on the drum: Y 10 turned by A 90 shows at
// depth -10.
TEST_F(MainFrameDrumTest, TheTrailIsWrappedOnTheDrumFromTheStart)
{
    ASSERT_TRUE(m_frame->ToolPathView()->LivePath().Trail().Points().empty()) << "nothing restarted the trail";
    AxisVector goal;
    goal[1] = 10;
    goal[3] = 90;
    m_frame->Machine()->MoveTo(goal, 0, 0, true);
    m_clock.RunUntil([&] { return m_frame->Machine()->GetActualPosition() == goal && !m_frame->Machine()->IsBusy(); });
    Tick();
    const auto points = m_frame->ToolPathView()->LivePath().Trail().Points();
    ASSERT_FALSE(points.empty());
    // View y is the machine's Z, view z its -Y.
    EXPECT_NEAR(points.back().y, -10.0, 1e-4);
    EXPECT_NEAR(points.back().z, 0.0, 1e-4);
}

// Share of the pixels of two images of one size that are alike.
double AlikeShare(const wxImage& a, const wxImage& b)
{
    const unsigned char *pa = a.GetData(), *pb = b.GetData();
    const long n = long(a.GetWidth()) * a.GetHeight();
    long alike = 0;
    for (long i = 0; i < n; ++i) {
        int far = 0;
        for (int c = 0; c < 3; ++c)
            far = std::max(far, std::abs(pa[i * 3 + c] - pb[i * 3 + c]));
        alike += far <= 8 ? 1 : 0;
    }
    return double(alike) / double(n);
}

// Pixels of the program's cutting moves, which the view draws green.
long PathPixels(const wxImage& image)
{
    const unsigned char* p = image.GetData();
    long path = 0;
    for (long i = 0, n = long(image.GetWidth()) * image.GetHeight(); i < n; ++i)
        path += p[i * 3 + 1] > 160 && p[i * 3] < 120 && p[i * 3 + 2] < 120 ? 1 : 0;
    return path;
}

// The frames a remote supporter sees hold the tool-path view as the operator
// sees it: the toolkit cannot draw that OpenGL canvas offscreen.
TEST_F(MainFrameToolPathTest, TheRemoteSupportFrameShowsTheViewWithTheProgram)
{
    ASSERT_NO_FATAL_FAILURE(
        Load(Program("square.nc", "G0 X-60 Y-60 Z5\nG1 Z-2 F500\nG1 X60\nG1 Y60\nG1 X-60\nG1 Y-60\nG0 Z5\n")));
    GCodeGrafic* view = m_frame->ToolPathView();
    view->RenderToImage(); // the first request only primes the view
    const wxImage seen = view->RenderToImage();
    ASSERT_TRUE(seen.IsOk());
    const CaptureFrame frame = WindowCapture::CaptureOwnWindows();
    ASSERT_FALSE(frame.IsEmpty());
    wxImage captured(frame.width, frame.height);
    std::copy(frame.rgb.begin(), frame.rgb.end(), captured.GetData());
    SaveImage(captured, "mainwindow_toolpath_remote_support_frame");
    const wxRect area(view->GetScreenPosition() - wxPoint(frame.x, frame.y), seen.GetSize());
    ASSERT_TRUE(wxRect(0, 0, frame.width, frame.height).Contains(area)) << area.x << "," << area.y;
    const wxImage shown = captured.GetSubImage(area);
    EXPECT_GT(AlikeShare(shown, seen), 0.97) << "the frame's view area is not the view";
    const long path = PathPixels(seen);
    EXPECT_GT(path, 200) << "the view shows the program";
    EXPECT_GT(PathPixels(shown), path * 9 / 10) << "the supporter sees the program's path";
}

TEST_F(MainFrameToolPathTest, TimerTickFollowsSettingsOffsetSurfaceAndTools)
{
    Context().Settings().EditAxisParameters([](AxisParameters& p) { p.Axis[0].MaxPosition = 300; });
    Tick();
    EXPECT_EQ(View().Scene().Machine()->xHigh, 300) << "new travel limits";

    Transformation* work = MachineState::Sim().GetActiveTrans();
    ASSERT_NE(work, nullptr);
    AxisVector offset;
    offset[0] = 40;
    offset[1] = -10;
    work->SetOffset(offset);
    Tick();
    EXPECT_EQ(View().Scene().WorkOrigin(), XyzVector(40, -10, 0)) << "the arrows stand at the new work origin";

    SurfaceMapping& map = TheSurfaceMapping();
    ASSERT_TRUE(map.SetBoundaries(0, 0, 50, 50, 2, 2));
    map.Enable(true);
    ASSERT_TRUE(map.IsEnabled()) << map.GetLastError();
    Tick();
    EXPECT_TRUE(m_frame->ToolPathView()->SurfaceShown()) << "the probed surface is shown";
    m_frame->ToolPathView()->RenderToImage(); // the first request only primes the view
    SaveImage(m_frame->ToolPathView()->RenderToImage(), "mainwindow_toolpath_machine_offset_surface");
    map.Enable(false);
    Tick();
    EXPECT_FALSE(m_frame->ToolPathView()->SurfaceShown());

    ToolRecord mill;
    mill.numT = 4;
    mill.type = 1;
    mill.dia1 = 8;
    Context().Tools().AddTool(mill);
    MachineState::Sim().SetCurrTool(4, 0, 0);
    Tick();
    EXPECT_EQ(View().Marker().CurrentIndex(), 1) << "the new tool is known and in the spindle";
    MachineState::Sim().SetCurrTool(0, 0, 0);
    work->SetOffset(AxisVector());
}

// A drag can take the program out of sight: the Fit button under the view
// brings back the view the program was loaded with, a standard view is
// framed anew even when it is shown already, and the next program is framed
// whatever was done to the last one.
TEST_F(MainFrameToolPathTest, TheButtonsUnderTheViewUndoADragAndTheNextProgramIsFramed)
{
    using FrameTestDriver::ClickButton;
    const std::string large = Program("large.nc", "G0 X-80 Y-60 Z5\nG1 Z-5 F500\nG1 X70 Y50\nG0 Z5\n");
    const std::string small = Program("small.nc", "G0 X10 Y10 Z5\nG1 Z-1 F500\nG1 X30 Y20\nG0 Z5\n");
    m_frame->Raise();
    ASSERT_NO_FATAL_FAILURE(Load(large));
    const std::string largeFitted = Camera();
    ASSERT_NO_FATAL_FAILURE(Load(small));
    const std::string smallFitted = Camera();
    ASSERT_NE(largeFitted, smallFitted);

    const ViewMatrices::Point from = PartOnScreen();
    Drag(wxMOUSE_BTN_LEFT, 100);
    const std::string panned = Camera();
    EXPECT_NE(panned, smallFitted) << "the left drag moves the part";
    const ViewMatrices::Point to = PartOnScreen();
    EXPECT_NEAR(to[0] - from[0], 100, 2) << "the part follows the pointer, and stays in sight";
    EXPECT_NEAR(to[1] - from[1], -50, 2);
    Drag(wxMOUSE_BTN_RIGHT, 100);
    EXPECT_NE(Camera(), panned) << "the right drag turns it";
    ASSERT_TRUE(ClickButton(m_frame, "ID_VIEWFIT"));
    Draw();
    EXPECT_EQ(Camera(), smallFitted);

    ASSERT_TRUE(ClickButton(m_frame, "ID_VIEWTOP"));
    Draw();
    EXPECT_EQ(TheGuiParameters().viewMode, ViewState::ViewTop);
    const std::string top = Camera();
    Drag(wxMOUSE_BTN_LEFT, 100);
    EXPECT_NE(Camera(), top);
    ASSERT_TRUE(ClickButton(m_frame, "ID_VIEWTOP"));
    Draw();
    EXPECT_EQ(Camera(), top);
    ASSERT_TRUE(ClickButton(m_frame, "ID_VIEW3D"));
    Draw();
    EXPECT_EQ(Camera(), smallFitted);

    Drag(wxMOUSE_BTN_LEFT, 100);
    Drag(wxMOUSE_BTN_RIGHT, 100);
    ASSERT_NO_FATAL_FAILURE(Load(large));
    EXPECT_EQ(Camera(), largeFitted);
}

// Before any program the view shows the whole machine, and the buttons
// under it and the wheel act on it as they do on a program.
TEST_F(MainFrameToolPathTest, WithoutAProgramTheViewShowsTheWholeMachineAndItsButtonsAndTheWheelAct)
{
    using FrameTestDriver::ClickButton;
    Draw(); // the first request only primes the view
    const wxImage first = m_frame->ToolPathView()->RenderToImage();
    SaveImage(first, "mainwindow_toolpath_machine_without_program");
    EXPECT_FALSE(View().LogoShown());
    const ViewFit::Extents machine = Machine();
    Shown shown = BoxOnScreen(machine);
    EXPECT_TRUE(shown.inside) << "the first view shows the whole machine";
    EXPECT_GT(shown.share, 0.85) << "as large as it fits";
    EXPECT_GT(ShareNear(first, wxRect(first.GetSize()), wxColour(128, 128, 128), 12), 0.002)
        << "its wire frame is drawn";

    const struct {
        const char* button;
        int mode;
    } views[] = {{"ID_VIEWTOP", ViewState::ViewTop},
                 {"ID_VIEWFRONT", ViewState::ViewFront},
                 {"ID_VIEWRIGHT", ViewState::ViewRight},
                 {"ID_VIEW3D", ViewState::View3d}};
    for (const auto& v : views) {
        for (int i = 0; i < 3; ++i)
            Wheel(-120);
        Draw();
        EXPECT_LT(BoxOnScreen(machine).share, shown.share - 0.01) << v.button << ": the wheel zoomed out first";
        ASSERT_TRUE(ClickButton(m_frame, v.button));
        Draw();
        EXPECT_EQ(TheGuiParameters().viewMode, v.mode);
        const std::string framed = Camera();
        shown = BoxOnScreen(machine);
        EXPECT_TRUE(shown.inside) << v.button;
        EXPECT_GT(shown.share, 0.85) << v.button;
        EXPECT_LT(shown.share, 0.91) << v.button;
        Wheel(120);
        Draw();
        EXPECT_GT(BoxOnScreen(machine).share, shown.share + 0.01) << v.button << ": the wheel zooms in";
        ASSERT_TRUE(ClickButton(m_frame, "ID_VIEWFIT"));
        Draw();
        EXPECT_EQ(Camera(), framed) << v.button << ": Fit shows the machine again";
    }
}

// A program that only plunges is a point from above and a short line from
// the side: every view frames it as a small part, not as a close-up in
// which the tool and the machine fill the window.
TEST_F(MainFrameToolPathTest, ANewZeroMovesThePreviewWithTheWorkOrigin)
{
    Context().Settings().EditGeneralSettings([](GeneralSettings& g) { g.SaveZReset = false; });
    MachineState& state = MachineState::Sim();
    const int selected = state.GetCurrTransNum();
    state.SetCurrOffsetFromFile(1);
    AxisVector offset;
    offset[0] = 5.0;
    state.SetCurrOffsetVec(offset);
    state.PutCurrOffsetToFile();
    ASSERT_NO_FATAL_FAILURE(Load(Program("line.nc", "G1 X10 F100\n")));
    ASSERT_FLOAT_EQ(View().NewestPreview()->box.Max(0), 15.0f) << "machine X of work X 10";

    // The machine stands at machine X 0: zeroing makes it the work origin.
    ASSERT_TRUE(FrameTestDriver::ClickButton(m_frame, "ID_RESALL1"));
    ASSERT_DOUBLE_EQ(state.GetActiveTrans()->GetTotalOffset()[0], 0.0);
    for (int i = 0; i < 20 && m_frame->Session()->Owner().IsBusy(); ++i) {
        m_frame->Session()->WaitForJob();
        Tick();
    }
    Tick();
    EXPECT_FLOAT_EQ(View().NewestPreview()->box.Max(0), 10.0f) << "the path follows the new zero";
    state.SetCurrOffsetFromFile(selected);
}

// The preview follows the program's offsets and the tool table's length on
// copies of the work nodes: the offset the window shows and the machine runs
// on stays as it was, also while the preview is rebuilt beside them.
TEST_F(MainFrameToolPathTest, APreviewLeavesTheMachinesWorkOffsetAlone)
{
    Context().Settings().EditGeneralSettings([](GeneralSettings& g) { g.SaveZReset = false; });
    Context().Settings().EditAxisParameters([](AxisParameters& p) {
        p.WorkOffset[0] = AxisVector();
        p.WorkOffset[1] = AxisVector();
        p.WorkOffset[1][0] = 20.0;
    });
    ToolRecord tool;
    tool.numT = 1;
    tool.numP = 1;
    tool.len1 = 25.0;
    Context().Tools().AddTool(tool);
    MachineState& state = MachineState::Sim();
    const int selected = state.GetCurrTransNum();
    // G54 with G43 and tool 1 measured at 10 mm, before the table was changed to 25 mm.
    state.SetModeBit(MsbToolLengthComp, true);
    state.SetVar(SysVar::ToolNumber, 1);
    state.SetVar(SysVar::ToolPlace, 1);
    state.SetCurrOffsetFromFile(1);
    state.SetCurrTool(1, 1, 10.0);
    ASSERT_DOUBLE_EQ(state.GetActiveTrans()->GetTotalOffset()[2], 10.0);

    ASSERT_NO_FATAL_FAILURE(Load(Program("g55.nc", "G55\nG1 X10 F100\n")));
    EXPECT_FLOAT_EQ(View().NewestPreview()->box.Max(0), 30.0f) << "the program's G55 is drawn";
    EXPECT_EQ(state.GetCurrTransNum(), 1);
    EXPECT_DOUBLE_EQ(state.GetActiveTrans()->GetTotalOffset()[0], 0.0);
    EXPECT_DOUBLE_EQ(state.GetActiveTrans()->GetTotalOffset()[2], 10.0) << "the machine's tool length stays";
    EXPECT_DOUBLE_EQ(state.GetPublishedTrans().GetCombinedOffset()[2], 10.0) << "and the offset the window shows";

    // A rebuild, as after an edit of the tool list.
    m_frame->Session()->RebuildToolpath();
    for (int i = 0; i < 20 && m_frame->Session()->Owner().IsBusy(); ++i) {
        m_frame->Session()->WaitForJob();
        Tick();
    }
    EXPECT_DOUBLE_EQ(state.GetActiveTrans()->GetTotalOffset()[2], 10.0);
    EXPECT_DOUBLE_EQ(state.GetActiveTrans()->GetTotalOffset()[0], 0.0);

    state.SetModeBit(MsbToolLengthComp, false);
    state.SetCurrTool(0, 0, 0.0);
    state.SetCurrOffsetFromFile(selected);
}

// The moves before a program's first T word are made with the tool in the
// spindle: they are drawn as that tool's path, and hiding the tool in the
// trajectory settings hides them with the rest of its path. Also when the
// tool list has moved the tool to another place since it was put in, so that
// the run's start no longer finds it where the spindle says it came from.
TEST_F(MainFrameToolPathTest, MovesBeforeTheFirstToolWordAreThoseOfTheToolInTheSpindle)
{
    MachineState& state = MachineState::Sim();
    state.SetVar(SysVar::ToolNumber, 3);
    state.SetVar(SysVar::ToolPlace, 3);
    state.SetCurrTool(3, 3, 0.0);
    // The dialog's OK saves the settings and the tool table: into this
    // test's folder, closed again at the end.
    ASSERT_TRUE(m_folder.Create("toolpathview"));
    for (ParaFile* file : {&ParameterTableFile, &ToolTableFile}) {
        const std::string path = m_folder.Path() + (file == &ToolTableFile ? "/ToolTable.txt" : "/ParameterTable.txt");
        std::ofstream(path).close();
        ASSERT_TRUE(file->Open(path));
    }
    struct Case {
        const char* what;
        int place; // of tool 3 in the tool list
    };
    const Case cases[] = {{"in the place it came from", 3}, {"moved to another place since", 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int number : {1, 3}) {
            ToolRecord tool;
            tool.numT = number;
            tool.numP = number == 3 ? c.place : number;
            tool.type = 1;
            tool.dia1 = 6;
            Context().Tools().AddTool(tool);
        }
        ASSERT_NO_FATAL_FAILURE(Load(Program("spindle.nc", "G1 X10 F100\nG1 Y5\nT1 M6\nG1 Y10\n")));
        const Preview* preview = View().NewestPreview();
        ASSERT_NE(preview, nullptr);
        ASSERT_GE(preview->lists.size(), 2u);
        EXPECT_EQ(preview->lists[0].toolNumber, 3) << "the moves before T1 are drawn with the tool in the spindle";
        EXPECT_EQ(preview->lists[0].SegmentCount(), 2u);
        EXPECT_EQ(preview->lists[1].toolNumber, 1);

        bool found = false;
        Dialogs().Expect("Trajectory Settings", [&found](wxDialog& d) {
            auto* tools = dynamic_cast<wxCheckListBox*>(wxWindow::FindWindowByName("ID_CHECKLISTBOX1", &d));
            ASSERT_NE(tools, nullptr);
            for (unsigned i = 0; i < tools->GetCount(); ++i) {
                const bool spindle = tools->GetString(i).StartsWith("T3 ");
                found = found || spindle;
                tools->Check(i, !spindle);
            }
            GuiAct::Press(d, wxID_OK);
        });
        m_frame->EditCommands()->OpenTrajectorySettings();
        EXPECT_TRUE(found) << "the tool in the spindle is listed";
        preview = View().NewestPreview();
        ASSERT_NE(preview, nullptr);
        for (const PathList& list : preview->lists)
            EXPECT_EQ(list.visible, list.toolNumber != 3) << "tool " << list.toolNumber;
        Context().Tools().RemoveTool(3, c.place);
        Context().Tools().RemoveTool(1, 1);
    }
    ParameterTableFile.Close();
    ToolTableFile.Close();
    state.SetCurrTool(0, 0, 0.0);
    state.SetVar(SysVar::ToolNumber, 0);
    state.SetVar(SysVar::ToolPlace, 0);
}

// Ten zigzag moves of 0.14 mm: the stored 0.3 mm filter leaves most out, the
// detail of a small file (0.01 mm) draws each.
TEST_F(MainFrameToolPathTest, TheDetailOfThePreviewFollowsTheFileSizeWhenAutomatic)
{
    GuiParameters& gui = TheGuiParameters();
    const GuiParameters saved = gui;
    std::string steps;
    for (int i = 1; i <= 10; ++i)
        steps += "G1 X" + std::to_string(i % 2 / 10.0) + " Y" + std::to_string(i / 10.0) + " F100\n";
    const std::string path = Program("steps.nc", steps.c_str());
    for (const bool automatic : {false, true}) {
        SCOPED_TRACE(automatic ? "automatic" : "by hand");
        gui.optFlag = true;
        gui.autoOpt = automatic;
        gui.optDist = 0.3;
        ASSERT_NO_FATAL_FAILURE(Load(path));
        const size_t segments = View().NewestPreview()->SegmentCount();
        if (automatic) {
            EXPECT_DOUBLE_EQ(gui.optDist, 0.01);
            EXPECT_GE(segments, 10u);
        } else {
            EXPECT_DOUBLE_EQ(gui.optDist, 0.3);
            EXPECT_LT(segments, 10u);
        }
    }
    gui = saved;
}

TEST_F(MainFrameToolPathTest, AProgramOfZMovesOnlyIsFramedAsASmallPartInEveryView)
{
    using FrameTestDriver::ClickButton;
    ASSERT_NO_FATAL_FAILURE(Load(Program("plunge.nc", "G0 Z5\nG1 Z-2 F100\nG0 Z5\n")));
    const struct {
        const char* button;
        bool lineSeen; // the plunge shows as a line
    } views[] = {{"ID_VIEW3D", true}, {"ID_VIEWTOP", false}, {"ID_VIEWFRONT", true}, {"ID_VIEWRIGHT", true}};
    for (const auto& v : views) {
        ASSERT_TRUE(ClickButton(m_frame, v.button));
        Draw();
        const wxImage img = m_frame->ToolPathView()->RenderToImage();
        SaveImage(img, std::string("mainwindow_toolpath_plunge_") + v.button);
        // Twenty millimetres about the plunge show whole and large.
        const Shown around = BoxOnScreen(Box(-10, -10, -8.5f, 10, 10, 11.5f));
        EXPECT_TRUE(around.inside) << v.button;
        EXPECT_GT(around.share, 0.4) << v.button;
        if (v.lineSeen) {
            const auto top = OnScreen({0, 0, 5}), bottom = OnScreen({0, 0, -2});
            ASSERT_TRUE(top && bottom) << v.button;
            EXPECT_GT(std::hypot((*top)[0] - (*bottom)[0], (*top)[1] - (*bottom)[1]), 0.1 * View().Last().height)
                << v.button << ": the plunge's 7 mm";
        }
        EXPECT_GT(ShareNear(img, wxRect(img.GetSize()), *wxBLACK, 8), 0.5) << v.button << ": mostly background";
    }
}

// A program that stays at one point (the machine stands there already, or
// it only goes there) has nothing to frame about that point: after Fit every
// view shows the whole machine, its box whole, and the work arrows at a size
// to be seen.
TEST_F(MainFrameToolPathTest, AProgramAtOnePointIsShownWithTheWholeMachine)
{
    using FrameTestDriver::ClickButton;
    for (const char* text : {"G90 G0 X0 Y0 Z0\n", "G0 X10 Y10\n"}) {
        SCOPED_TRACE(text);
        ASSERT_NO_FATAL_FAILURE(Load(Program("point.nc", text)));
        const ViewFit::Extents machine = Machine();
        for (const char* button : {"ID_VIEW3D", "ID_VIEWTOP", "ID_VIEWFRONT", "ID_VIEWRIGHT"}) {
            ASSERT_TRUE(ClickButton(m_frame, button));
            ASSERT_TRUE(ClickButton(m_frame, "ID_VIEWFIT"));
            Draw();
            SaveImage(m_frame->ToolPathView()->RenderToImage(), std::string("mainwindow_toolpath_point_") + button);
            const Shown shown = BoxOnScreen(machine);
            EXPECT_TRUE(shown.inside) << button << ": the machine's box is not cut";
            EXPECT_GT(shown.share, 0.85) << button;
            const auto point = OnScreen({0, 0, 0});
            ASSERT_TRUE(point) << button;
            EXPECT_GT((*point)[0], 0) << button;
            EXPECT_LT((*point)[0], View().Last().width) << button;
            // A sixth of the 200 mm shown, not of a few millimetres about the point.
            EXPECT_GT(View().ArrowLength(), 20.0f) << button;
        }
    }
}

// The work coordinate arrows are sized to what the view shows: beside a
// 40 mm part they stay smaller than it, on any machine, and beside a whole
// machine of two metres they are still well seen.
TEST_F(MainFrameToolPathTest, TheArrowsAreSizedToWhatTheViewShows)
{
    using FrameTestDriver::ClickButton;
    const std::string part = Program("part.nc", "G0 X0 Y0 Z5\nG1 Z-1 F500\nG1 X40\nG1 Y40\nG1 X0\nG1 Y0\nG0 Z5\n");
    ASSERT_TRUE(ClickButton(m_frame, "ID_VIEW3D"));
    const struct {
        const char* name;
        float travel[3]; // from 0, Z downwards
        bool program;
    } cases[] = {{"2 m machine", {2000, 1500, 300}, false},
                 {"2 m machine, 40 mm part", {2000, 1500, 300}, true},
                 {"200 mm machine, 40 mm part", {200, 200, 100}, true}};
    for (const auto& c : cases) {
        Context().Settings().EditAxisParameters([&](AxisParameters& p) {
            for (int i = 0; i < 3; ++i) {
                p.Axis[i].MinPosition = i == 2 ? -c.travel[i] : 0;
                p.Axis[i].MaxPosition = i == 2 ? 0 : c.travel[i];
            }
        });
        Tick();
        if (c.program) {
            ASSERT_NO_FATAL_FAILURE(Load(part));
        }
        Draw();
        const wxImage img = m_frame->ToolPathView()->RenderToImage();
        SaveImage(img, std::string("mainwindow_toolpath_arrows_") + (c.program ? "part_" : "") +
                           std::to_string(static_cast<int>(c.travel[0])));
        // The X arrow from the work origin (the machine origin here).
        const float length = View().ArrowLength();
        const auto origin = OnScreen({0, 0, 0}), tip = OnScreen({length, 0, 0});
        ASSERT_TRUE(origin && tip) << c.name;
        const double arrow = std::hypot((*tip)[0] - (*origin)[0], (*tip)[1] - (*origin)[1]);
        const int height = View().Last().height;
        if (c.program) {
            const Shown square = BoxOnScreen(Box(0, 0, -1, 40, 40, -1));
            ASSERT_TRUE(square.inside) << c.name;
            const double span = square.share * std::max(View().Last().width, height);
            EXPECT_GT(arrow, 0.08 * span) << c.name;
            EXPECT_LT(arrow, 0.4 * span) << c.name << ": the part is not dwarfed";
        } else {
            EXPECT_GT(arrow, 0.08 * height) << c.name << ": readable";
            EXPECT_LT(arrow, 0.3 * height) << c.name;
        }
        // Drawn where it was measured: the upper stroke of its red head.
        const auto head = OnScreen({0.9f * length, 0, 0.05f * length});
        ASSERT_TRUE(head) << c.name;
        const int x = static_cast<int>((*head)[0]), y = height - 1 - static_cast<int>((*head)[1]);
        EXPECT_GT(ShareNear(img, wxRect(x - 2, y - 2, 5, 5), *wxRED, 60), 0) << c.name << ": the X arrow's head";
    }
}

} // namespace
