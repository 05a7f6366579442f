#include "SquareMachine.h"
#include "coordinates/SurfaceMapping.h"
#include "foundation/FakeClock.h"
#include "interpreter/MachineState.h"
#include "mainwindow/gui/Dodizor2Frame.h"
#include "motion/SimTestSupport.h"
#include "motion/Simulation.h"
#include "parameters/AxisParameters.h"
#include "parameters/GeneralSettings.h"
#include "parameters/SettingsStore.h"
#include "parameters/ToolTable.h"
#include "support/gui/GuiTest.h"
#include "support/gui/Screenshot.h"
#include "toolpath/gui/GCodeGrafic.h"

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

    FakeClock m_clock;
    Dodizor2Frame* m_frame = nullptr;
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

} // namespace
