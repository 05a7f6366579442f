// The main window's two timers on a simulated machine: the nested tick, the
// idle wake-up, the statistics and a tick that has nothing new to show.

#include "FrameSteps.h"
#include "FrameTestDriver.h"
#include "SquareMachine.h"
#include "TestSignals.h"
#include "foundation/FakeClock.h"
#include "interpreter/ErrorTable.h"
#include "interpreter/MachineState.h"
#include "interpreter/MachineStateBit.h"
#include "io/IoMapping.h"
#include "mainwindow/MainTickPace.h"
#include "mainwindow/PrgExecState.h"
#include "mainwindow/ProgramSession.h"
#include "mainwindow/TimerTickGuard.h"
#include "mainwindow/gui/Dodizor2Frame.h"
#include "mainwindow/gui/FrameCoordPanels.h"
#include "motion/BackEnd.h"
#include "motion/SignalStates.h"
#include "motion/SimTestSupport.h"
#include "motion/Simulation.h"
#include "parameters/GeneralSettings.h"
#include "parameters/MachineTimer.h"
#include "parameters/ParaFile.h"
#include "parameters/SettingsStore.h"
#include "support/TempFolder.h"
#include "support/gui/GuiTest.h"
#include "support/gui/RedrawProbe.h"
#include "widgets/gui/wxLed.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace {

class MainTimerTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        if (IsSkipped())
            return;
        ErrorTable::Register();
        UseThreeAxisMachine(Context());
        ASSERT_TRUE(m_folder.Create("maintimer"));
        m_frame = FrameSteps::OpenDemoFrame(Context(), m_clock, [this](int) { return m_rights; });
        m_frame->Machine()->SetSignals(&m_signals);
        m_frame->SetIdleWake([this] { ++m_idleWakes; });
        FlushGui(m_frame);
    }
    void TearDown() override
    {
        if (m_frame && m_frame->Machine())
            FailIfLeftRunning(*m_frame->Machine(), m_clock);
        if (m_frame) {
            m_frame->Machine()->SetSignals(nullptr);
            m_frame->Destroy();
        }
        FlushGui();
        GuiTest::TearDown();
    }
    void Tick()
    {
        FlushGui(m_frame);
        m_frame->OnTimer1();
        FlushGui(m_frame);
    }
    Simulation& Machine() { return *m_frame->Machine(); }
    ProgramSession& Session() { return *m_frame->Session(); }
    void Load(const std::string& name, const std::string& text)
    {
        const std::string path = m_folder.Path() + "/" + name;
        std::ofstream(path) << text;
        m_frame->LoadNcFile(path);
        for (int i = 0; i < 20 && Session().Owner().IsBusy(); ++i) {
            Session().WaitForJob();
            Tick();
        }
        ASSERT_FALSE(Session().Owner().IsBusy());
    }
    template <class W = wxWindow> W& Get(const char* name) { return FrameTestDriver::Get<W>(m_frame, name); }
    void ClickStart() { ASSERT_TRUE(FrameTestDriver::ClickToggle(m_frame, "ID_TOGGLEBUTTON1")); }
    void Click(const char* name) { ASSERT_TRUE(FrameTestDriver::ClickButton(m_frame, name)) << name; }
    void RunUntilOr(int64_t limit, const std::function<bool()>& done)
    {
        FrameTestDriver::RunUntilOr(m_clock, limit, done, [&] { return Machine().IsBusy(); });
    }
    void WhileTimePasses(const std::function<void()>& action) { FrameTestDriver::WhileTimePasses(m_clock, action); }
    bool AlarmLampOn() { return Get<wxLed>("ID_STATICTEXT6_LAMP").IsOn(); }
    std::string Text(const char* name) { return Get<wxTextCtrl>(name).GetValue().utf8_string(); }
    // Statistics on a private storage file; the fake clock is the calendar.
    void BindStatistics()
    {
        m_storage.Load(m_folder.Path() + "/storage.txt");
        m_frame->BindMachineTimer(std::make_unique<MachineTimer>(
            m_storage, m_settings, [this] { return 1765000000 + m_clock.NowMicros() / 1000000; },
            m_folder.Path() + "/operating-hours.txt"));
    }

    TempFolder m_folder;
    FakeClock m_clock;
    TestSignals m_signals;
    bool m_rights = true;
    int m_idleWakes = 0;
    ParaFile m_storage{ParaFile::WholeFile};
    GeneralSettings m_settings;
    Dodizor2Frame* m_frame = nullptr;
};

TEST_F(MainTimerTest, ATickInsideTheOperatorQuestionDoesNothingOfTheTick)
{
    Load("ask.nc", "%\nG0 X1\nASKFLT \"Where to?\" I0 J40\nG0 X=#0\nM2\n");
    bool lampDuringDialog = true;
    Dialogs().Expect("Enter number", [&](wxDialog& d) {
        // The alarm input comes on while the question is open; the timer
        // fires in the dialog's loop.
        m_signals.inputs[2] = true;
        m_frame->OnTimer1();
        lampDuringDialog = AlarmLampOn();
        GuiAct::Press(d, wxID_OK);
    });
    ClickStart();
    for (int i = 0; i < 10 && Dialogs().Pending() > 0; ++i) {
        m_clock.RunUntil([&] { return (Machine().GetState() & BackEnd::StatePaused) != 0; });
        WhileTimePasses([&] { Tick(); });
    }
    ASSERT_EQ(Dialogs().Pending(), 0u);
    EXPECT_FALSE(lampDuringDialog) << "the nested tick refreshed the displays";
    // The window's own timer may fire in the dialog's loop too.
    EXPECT_GE(m_frame->MainTimerGuard().NestedTicks(), 1);
    Tick();
    EXPECT_TRUE(AlarmLampOn()) << "the next full tick shows it";
    m_clock.RunUntil([&] { return !Machine().IsBusy(); });
    Tick();
    EXPECT_EQ(m_frame->ExecState().GetFlags(), PrgExecState::Completed) << "the run went on after the answer";
}

// While the program waits for the operator the machine stands: the feed
// shown is 0, not the last rapid's.
TEST_F(MainTimerTest, TheFeedShowsZeroWhileTheProgramWaitsForTheOperator)
{
    Load("ask.nc", "%\nG0 X30\nASKFLT \"Where to?\" I0 J40\nG0 X=#0\nM2\n");
    std::string feedDuringDialog = "?";
    Dialogs().Expect("Enter number", [&](wxDialog& d) {
        m_frame->OnTimer1();
        feedDuringDialog = m_frame->CoordPanels().Current()->FeedField()->GetValue().utf8_string();
        GuiAct::Press(d, wxID_OK);
    });
    ClickStart();
    for (int i = 0; i < 10 && Dialogs().Pending() > 0; ++i) {
        m_clock.RunUntil([&] { return (Machine().GetState() & BackEnd::StatePaused) != 0; });
        WhileTimePasses([&] { Tick(); });
    }
    ASSERT_EQ(Dialogs().Pending(), 0u);
    EXPECT_EQ(std::stod(feedDuringDialog), 0.0) << feedDuringDialog;
    m_clock.RunUntil([&] { return !Machine().IsBusy(); });
    Tick();
}

TEST_F(MainTimerTest, TheIdleProcessingIsWokenWhenTwoTicksPassWithoutIt)
{
    // Ticks back to back: no event is handled between them, so the window's
    // own timer cannot tick in between.
    m_frame->ResetIdleTickCount();
    m_idleWakes = 0;
    const struct {
        bool idleBefore;
        int wakes;
    } ticks[] = {{false, 0}, {false, 1}, {false, 1}, {true, 1}, {false, 2}, {true, 2}, {true, 2}, {false, 3}};
    int n = 0;
    for (const auto& t : ticks) {
        if (t.idleBefore)
            m_frame->ResetIdleTickCount();
        m_frame->OnTimer1();
        EXPECT_EQ(m_idleWakes, t.wakes) << "tick " << n++;
    }
}

TEST_F(MainTimerTest, TheMainTimerTicksEvery40MsAndStartsAfreshOnTheDiagnosticsPage)
{
    EXPECT_TRUE(m_frame->MainTimer().IsRunning());
    EXPECT_EQ(m_frame->MainTimer().GetInterval(), Dodizor2Frame::MainTimerMs);
    EXPECT_EQ(Dodizor2Frame::MainTimerMs, 40);
    const struct {
        int page;
        int restarts;
    } pages[] = {{FrameCoordPanels::JogPage, 0},
                 {FrameCoordPanels::DiagnosticsPage, 1},
                 {FrameCoordPanels::ProgramPage, 1},
                 {FrameCoordPanels::DiagnosticsPage, 2}};
    const int before = m_frame->MainTimerStarts();
    for (const auto& p : pages) {
        m_frame->Notebook()->SetSelection(p.page);
        FlushGui(m_frame);
        EXPECT_EQ(m_frame->MainTimerStarts() - before, p.restarts) << "page " << p.page;
        EXPECT_EQ(m_frame->MainTimer().GetInterval(), Dodizor2Frame::MainTimerMs);
    }
}

// Ticks that see nothing turn the timer quiet; whatever happens then makes
// it fast again before its next tick: an operator's key, click or page, or a
// change the quiet tick itself sees.
TEST_F(MainTimerTest, AQuietWindowTicksSeldomAndAnyInputMakesItFastAtOnce)
{
    Load("square.nc", SquareProgram("M2"));
    const auto quieten = [&] {
        for (int i = 0; i < MainTickPace::QuietTicks + 2; ++i)
            m_frame->OnTimer1();
        ASSERT_TRUE(m_frame->MainPace().Quiet());
        ASSERT_EQ(m_frame->MainTimer().GetInterval(), MainTickPace::QuietMs);
        ASSERT_TRUE(m_frame->MainTimer().IsRunning());
    };
    const struct {
        const char* what;
        std::function<void()> act;
    } inputs[] = {
        {"a key",
         [&] {
             wxKeyEvent key(wxEVT_KEY_DOWN);
             key.m_keyCode = WXK_SHIFT;
             key.SetEventObject(m_frame);
             m_frame->ProcessWindowEvent(key);
         }},
        {"a click", [&] { Click("ID_BUTTON7"); }}, // Rewind
        {"another page", [&] { m_frame->Notebook()->SetSelection(FrameCoordPanels::JogPage); }},
        {"the machine moved unasked",
         [&] {
             AxisVector at = Machine().GetActualPosition();
             at[0] += 1;
             Machine().SetPosition(at);
             m_frame->OnTimer1();
         }},
    };
    for (const auto& input : inputs) {
        quieten();
        input.act();
        EXPECT_FALSE(m_frame->MainPace().Quiet()) << input.what;
        EXPECT_EQ(m_frame->MainTimer().GetInterval(), MainTickPace::FastMs) << input.what;
        EXPECT_TRUE(m_frame->MainTimer().IsRunning()) << input.what;
    }
    // A turning spindle turns the view's tool marker: the pace stays fast
    // as long as it turns, and turns quiet once it stopped.
    MachineState::Sim().SetModeBit(MsbSpindleCw, true);
    for (int i = 0; i < 3 * MainTickPace::QuietTicks; ++i)
        m_frame->OnTimer1();
    EXPECT_FALSE(m_frame->MainPace().Quiet()) << "the spindle turns";
    MachineState::Sim().SetModeBit(MsbSpindleCw, false);
    quieten();
}

// A worker's message reaches a quiet window at once: the program a load
// job read is shown by a tick the message itself asked for. Only the queued
// calls are run here, never the event loop, so no timer tick can show it.
TEST_F(MainTimerTest, AWorkersMessageIsShownWithoutATimerTick)
{
    for (int i = 0; i < MainTickPace::QuietTicks + 2; ++i)
        m_frame->OnTimer1();
    ASSERT_TRUE(m_frame->MainPace().Quiet());
    const std::string path = m_folder.Path() + "/quiet.nc";
    std::ofstream(path) << SquareProgram("M2");
    m_frame->LoadNcFile(path);
    Session().WaitForJob();
    EXPECT_TRUE(m_frame->MainPace().Quiet()) << "nothing but the message woke the window";
    EXPECT_NE(Session().Parser().GetFileName(), path);
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(Session().Parser().GetFileName(), path) << "the loaded program is shown";
    EXPECT_FALSE(Session().Owner().IsBusy());
    EXPECT_EQ(m_frame->MainTimer().GetInterval(), MainTickPace::FastMs);
}

TEST_F(MainTimerTest, TheStatisticsCountTheRunAndResetNeedsTheRight)
{
    // Before binding there is nothing to count and nothing to reset.
    m_frame->OnTimer2();
    EXPECT_FALSE(Get<wxButton>("ID_BUTTON2").IsEnabled());
    EXPECT_EQ(Text("ID_TEXTCTRL2"), "");

    BindStatistics();
    Load("square.nc", SquareProgram("M2"));
    m_frame->OnTimer2();
    EXPECT_EQ(Text("ID_TEXTCTRL2"), "000-00:00:00  ");
    ClickStart();
    // Three seconds of a four-second program.
    for (int s = 0; s < 3; ++s) {
        m_clock.AdvanceMicros(1000000);
        ASSERT_TRUE(Machine().IsBusy());
        m_frame->OnTimer2();
    }
    EXPECT_EQ(Text("ID_TEXTCTRL2"), "000-00:00:02  ") << "the first busy second has no busy predecessor";
    EXPECT_EQ(Text("ID_TEXTCTRL3"), "000-00:00:02  ");
    m_clock.RunUntil([&] { return !Machine().IsBusy(); });
    Tick();

    m_rights = false;
    Dialogs().Answer("User Management", wxID_OK);
    Click("ID_BUTTON2");
    EXPECT_EQ(Text("ID_TEXTCTRL2"), "000-00:00:02  ") << "refused without the right";
    m_rights = true;
    Click("ID_BUTTON2");
    EXPECT_EQ(Text("ID_TEXTCTRL2"), "000-00:00:00  ");
    EXPECT_EQ(Text("ID_TEXTCTRL3"), "000-00:00:02  ") << "the total stays";
}

// Every page, with the program loaded, run to its end and stopped in the
// middle: once the displays show the machine, a tick with nothing new
// redraws no control.
TEST_F(MainTimerTest, ATickWithNothingNewRedrawsNothing)
{
    Load("square.nc", SquareProgram("M2"));
    const struct {
        const char* state;
        std::function<void()> reach;
    } states[] = {
        {"loaded", [] {}},
        {"completed",
         [&] {
             ClickStart();
             m_clock.RunUntil([&] { return !Machine().IsBusy(); });
             Tick();
             ASSERT_EQ(m_frame->ExecState().GetFlags(), PrgExecState::Completed);
         }},
        {"stopped",
         [&] {
             Click("ID_BUTTON7"); // Rewind
             ClickStart();
             RunUntilOr(4000000, [&] { return Machine().GetActualPosition()[0] > 5; });
             WhileTimePasses([&] { ClickStart(); });
             m_clock.RunUntil([&] { return !Machine().IsBusy(); });
             Tick();
             ASSERT_NE(m_frame->ExecState().GetFlags() & PrgExecState::Stopped, 0) << m_frame->ExecState().GetFlags();
         }},
    };
    for (const auto& s : states) {
        s.reach();
        for (int page = 0; page < static_cast<int>(m_frame->Notebook()->GetPageCount()); ++page) {
            m_frame->Notebook()->SetSelection(static_cast<size_t>(page));
            // Two ticks let every display reach what the machine shows.
            Tick();
            Tick();
            RedrawProbe probe(m_frame);
            for (int i = 0; i < 3; ++i)
                Tick();
            const auto draws = probe.Take();
            EXPECT_EQ(RedrawProbe::Total(draws), 0)
                << s.state << ", page " << page << ": " << RedrawProbe::Describe(draws);
        }
        m_frame->Notebook()->SetSelection(0);
    }
}

// The probe above must see a real change, or it proves nothing.
TEST_F(MainTimerTest, ATickWithANewValueRedrawsItsControl)
{
    Tick();
    Tick();
    RedrawProbe probe(m_frame);
    m_signals.inputs[2] = true;
    Tick();
    const auto draws = probe.Take();
    EXPECT_GT(draws.count("ID_STATICTEXT6_LAMP"), 0u) << RedrawProbe::Describe(draws);
}

} // namespace
