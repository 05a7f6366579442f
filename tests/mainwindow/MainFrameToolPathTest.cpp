#include "SquareMachine.h"
#include "coordinates/SurfaceMapping.h"
#include "foundation/FakeClock.h"
#include "interpreter/MachineState.h"
#include "mainwindow/FrameTestDriver.h"
#include "mainwindow/ParserOwner.h"
#include "mainwindow/ProgramSession.h"
#include "mainwindow/gui/Dodizor2Frame.h"
#include "motion/SimTestSupport.h"
#include "motion/Simulation.h"
#include "parameters/AxisParameters.h"
#include "parameters/GeneralSettings.h"
#include "parameters/GuiParameters.h"
#include "parameters/SettingsStore.h"
#include "parameters/ToolTable.h"
#include "support/TempFolder.h"
#include "support/gui/GuiTest.h"
#include "support/gui/Screenshot.h"
#include "toolpath/ViewMatrices.h"
#include "toolpath/ViewState.h"
#include "toolpath/gui/GCodeGrafic.h"

#include <fstream>
#include <string>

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

} // namespace
