/*
 * Drives an EstopMonitor through sequences of machine states and checks which actions it asks for,
 * and in what order. A tick hands status, frame activity and settings to Update, and the monitor
 * answers through the EstopActions interface, here a recorder that turns calls into strings and
 * counters. The monitor keeps state between ticks (light shown, startup macro already run, stop
 * still deferred), so most expectations depend on the ticks before them. Records pile up until
 * cleared, which is why tests clear them before the step under test.
 */
#include "mainwindow/EstopMonitor.h"

#include "mainwindow/EstopActions.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace {

// Stop actions, leaving maintenance and macro starts share one log, so comparing it checks their
// order as well. Output switching is kept apart in outputs, so light changes do not disturb those
// comparisons.
class RecordingEstopActions : public EstopActions {
public:
    void ShowMachineStatus(int status) override { shownStatus.push_back(status); }
    bool IsProgramRunning() const override { return running; }
    bool IsBackEndBusy() const override { return busy; }
    int RunMode() const override { return runMode; }
    void StopBackEnd() override { log.push_back("stop"); }
    void AllOutputsOff() override { log.push_back("outputs off"); }
    void ClearSpindleAndCoolantBits() override { log.push_back("clear bits"); }
    // Counted outside the log, so that exact log comparisons do not depend on it.
    void EnableJogging() override { ++enableJogging; }
    void LeaveMaintenanceMode() override { log.push_back("maintenance off"); }
    void StartMacro(const std::string& line) override { log.push_back("macro " + line); }
    void RefreshSpindleAndCoolant() override { ++refreshes; }
    // The sign carries the state: switching signal 25 on is recorded as "+25", off as "-25".
    void QueueSetOutput(int signal, bool on) override { outputs.push_back((on ? "+" : "-") + std::to_string(signal)); }

    bool running = false, busy = false;
    int runMode = 0;
    std::vector<int> shownStatus;
    std::vector<std::string> log, outputs;
    int enableJogging = 0, refreshes = 0;
};

using S = EstopMonitor::Status;
using A = FrameActivity;

class EstopMonitorTest : public ::testing::Test {
protected:
    void Tick(int status, A activity = A::Idle) { m_monitor.Update(status, activity, m_settings); }
    // Leaves shownStatus and the counters alone; they cover the whole test.
    void Clear()
    {
        m_actions.log.clear();
        m_actions.outputs.clear();
    }

    // Must stay declared before m_monitor, which is constructed with it: members are built in this
    // order and destroyed in reverse.
    RecordingEstopActions m_actions;
    EstopMonitor m_monitor{m_actions};
    EstopMonitor::Settings m_settings;
};

TEST_F(EstopMonitorTest, FirstReadyStatusRunsTheStartupMacroAndLightsYellowOnce)
{
    Tick(S::StatusReady);
    EXPECT_EQ(m_actions.shownStatus, std::vector<int>{0});
    EXPECT_EQ(m_actions.log, std::vector<std::string>{"macro CALL \"Startup.txt\""});
    // No "-" entry comes first, because no light was shown before this one.
    EXPECT_EQ(m_actions.outputs, std::vector<std::string>{"+25"});
    EXPECT_EQ(m_monitor.DeferredEstop(), 0);
    Clear();
    Tick(S::StatusReady);
    EXPECT_TRUE(m_actions.log.empty());
    EXPECT_TRUE(m_actions.outputs.empty()) << "each light output is switched once per change";
}

TEST_F(EstopMonitorTest, EstopWhileJoggingActsWhenTheJogEnds)
{
    // Uses up the startup macro and lights yellow, so that what follows shows the stop's effects
    // alone.
    Tick(S::StatusReady);
    Clear();
    Tick(S::StatusEstop, A::Jog);
    EXPECT_EQ(m_actions.outputs, (std::vector<std::string>{"-25", "+24"})) << "red at once";
    EXPECT_TRUE(m_actions.log.empty()) << "outputs stay while the jog runs";
    EXPECT_EQ(m_monitor.DeferredEstop(), 1);
    Tick(S::StatusEstop, A::Jog);
    EXPECT_TRUE(m_actions.log.empty());
    // The status is unchanged; the end of the jog alone releases the deferred actions.
    Tick(S::StatusEstop, A::Idle);
    EXPECT_EQ(m_actions.log, (std::vector<std::string>{"stop", "outputs off", "clear bits"}));
    EXPECT_EQ(m_monitor.DeferredEstop(), 0);
    Clear();
    Tick(S::StatusReady); // released: the macro ran once already
    EXPECT_TRUE(m_actions.log.empty());
    EXPECT_EQ(m_actions.outputs, (std::vector<std::string>{"-24", "+25"}));
}

TEST_F(EstopMonitorTest, StartupOnReleaseRunsTheMacroAtEveryRelease)
{
    m_settings.startupOnEsRel = true;
    // Round 0 would run the macro even without the setting, as the first ready status; rounds 1
    // and 2 show the setting at work.
    for (int round = 0; round < 3; ++round) {
        Clear();
        Tick(S::StatusEstop);
        Tick(S::StatusReady);
        EXPECT_EQ(m_actions.log.back(), "macro CALL \"Startup.txt\"") << "round " << round;
    }
    m_settings.startupOnEsRel = false;
    // The log of this first release with the setting off is thrown away; the check below covers
    // the release after it.
    Tick(S::StatusEstop);
    Tick(S::StatusReady);
    Clear();
    Tick(S::StatusEstop);
    Tick(S::StatusReady);
    EXPECT_EQ(std::count(m_actions.log.begin(), m_actions.log.end(), "macro CALL \"Startup.txt\""), 0);
    // Permits another run although startupOnEsRel is still false.
    m_monitor.AllowStartupMacroAgain();
    Tick(S::StatusEstop);
    Tick(S::StatusReady);
    EXPECT_EQ(m_actions.log.back(), "macro CALL \"Startup.txt\"");
}

// While the startup macro is held (an archive named at start waits for the
// login), releasing the stop does not run it; it runs once, at the first idle
// update after the hold ends. An emergency stop meanwhile still acts at once.
TEST_F(EstopMonitorTest, AHeldStartupMacroRunsOnceTheHoldEnds)
{
    const std::string macro = "macro CALL \"Startup.txt\"";
    m_monitor.HoldStartupMacro(true);
    Tick(S::StatusReady);
    Tick(S::StatusReady);
    EXPECT_EQ(std::count(m_actions.log.begin(), m_actions.log.end(), macro), 0) << "ran while held";
    Tick(S::StatusEstop);
    // The log was not cleared since the start, so this exact match also shows that no macro ran in
    // the two ready ticks.
    EXPECT_EQ(m_actions.log, (std::vector<std::string>{"stop", "outputs off", "clear bits"}));
    Clear();
    Tick(S::StatusReady);
    EXPECT_TRUE(m_actions.log.empty()) << "ran while held";
    m_monitor.HoldStartupMacro(false);
    Tick(S::StatusReady, A::Jog);
    EXPECT_TRUE(m_actions.log.empty()) << "ran while jogging";
    Tick(S::StatusReady);
    EXPECT_EQ(m_actions.log, std::vector<std::string>{macro});
    Tick(S::StatusReady);
    EXPECT_EQ(m_actions.log, std::vector<std::string>{macro}) << "once";
}

TEST_F(EstopMonitorTest, DoorAndAlarmDuringARunByDoorMode)
{
    // One row: the state during the run and the log expected when status arrives after a ready
    // tick.
    struct Case {
        int status, doorMode, runMode;
        bool running, busy, maintenance;
        std::vector<std::string> log;
    };
    const std::vector<std::string> allOff{"stop", "outputs off", "clear bits"};
    // With door mode 2, an open door gives just "stop" while a program is running and the back end
    // is busy in run mode 0. Changing run mode to 3, or busy to false, gives the full sequence.
    const Case cases[] = {
        {S::StatusDoorOpen, 1, 0, true, true, false, allOff},   {S::StatusDoorOpen, 2, 0, true, true, false, {"stop"}},
        {S::StatusDoorOpen, 3, 0, true, true, false, {"stop"}}, {S::StatusAlarm, 0, 0, true, true, false, {"stop"}},
        {S::StatusDoorOpen, 2, 3, true, true, false, allOff}, // the end macro runs
        {S::StatusDoorOpen, 2, 0, true, false, false, allOff},  {S::StatusDoorOpen, 2, 0, false, false, false, allOff},
        {S::StatusDoorOpen, 1, 0, false, false, true, {}}, // maintenance: no action
        {S::StatusEstop, 1, 0, false, false, true, allOff},
    };
    for (const Case& c : cases) {
        // Built anew for each row, so no light, deferred stop or used-up macro carries over.
        RecordingEstopActions actions;
        EstopMonitor monitor(actions);
        EstopMonitor::Settings settings;
        settings.safetyDoorMode = c.doorMode;
        settings.maintenanceMode = c.maintenance;
        settings.startupOnEsRel = false;
        monitor.Update(S::StatusReady, A::Idle, settings);
        // Drops what the ready tick logged, such as the startup macro, before the row's own state
        // is set.
        actions.log.clear();
        actions.running = c.running;
        actions.busy = c.busy;
        actions.runMode = c.runMode;
        monitor.Update(c.status, A::Idle, settings);
        EXPECT_EQ(actions.log, c.log) << "status " << c.status << " door mode " << c.doorMode << " run mode "
                                      << c.runMode << (c.running ? " running" : "") << (c.busy ? " busy" : "")
                                      << (c.maintenance ? " maintenance" : "");
        // Holds for the maintenance row too: its log stays empty, yet the light turns red.
        EXPECT_EQ(monitor.TrafficLight(), EstopMonitor::LightRed);
    }
}

TEST_F(EstopMonitorTest, FaultEndLeavesMaintenanceAndHandwheelCountsAsReadyButYellow)
{
    m_settings.maintenanceMode = true;
    Tick(S::StatusReady);
    // Checks the first entry alone, since the startup macro may follow it.
    EXPECT_EQ(m_actions.log.front(), "maintenance off");
    m_settings.maintenanceMode = false;
    Clear();
    Tick(S::StatusReady, A::Handwheel);
    EXPECT_EQ(m_monitor.MachineStatus(), S::StatusHandwheel);
    EXPECT_EQ(m_actions.shownStatus.back(), S::StatusHandwheel);
    EXPECT_EQ(m_monitor.TrafficLight(), EstopMonitor::LightYellow);
    EXPECT_EQ(m_monitor.DeferredEstop(), 1) << "leaving ready counts as a fault";
    Tick(S::StatusReady, A::Idle); // back to ready before the activity ended: nothing is switched off
    // Ready again cancels the deferred stop instead of carrying it out, unlike the jog that ends
    // with the stop still pressed.
    EXPECT_EQ(m_monitor.DeferredEstop(), 0);
    EXPECT_TRUE(m_actions.log.empty()) << "the startup macro ran once already";
}

TEST_F(EstopMonitorTest, DemoModeShowsNoStatusAndProgramLightsGreen)
{
    m_settings.demoMode = true;
    Tick(S::StatusDemo);
    Tick(S::StatusReady);
    EXPECT_TRUE(m_actions.shownStatus.empty());
    m_monitor.ProgramStarted();
    // The light is checked after a tick, since Update is what switches it.
    Tick(S::StatusReady);
    EXPECT_EQ(m_actions.outputs.back(), "+26");
    m_monitor.ProgramEnded();
    // Without this, the change from green to yellow would be expected to record "-26" before
    // "+25".
    m_monitor.ForgetShownLight();
    Clear();
    Tick(S::StatusReady);
    EXPECT_EQ(m_actions.outputs, std::vector<std::string>{"+25"}) << "a forgotten light switches nothing off";
}

} // namespace
