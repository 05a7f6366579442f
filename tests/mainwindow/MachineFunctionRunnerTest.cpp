/*
 * Drives a MachineFunctionRunner against recording fakes and checks which macros, MDI lines,
 * direct outputs and stored tool values its requests produce. The fixture joins the runner to a
 * host that logs calls and hands out a fake back end, along with a machine state, a settings store
 * and a tool table. Tests set the host's flags, call the runner, then compare the logs and the
 * state. The logs accumulate, so a test either clears them between requests or counts on the
 * running total. A number-only tool change spans several calls: ChangeTool begins it and Poll ends
 * it once the back end is idle.
 */
#include "mainwindow/MachineFunctionRunner.h"
#include "TestRights.h"
#include "interpreter/MachineState.h"
#include "mainwindow/MachineFunctionHost.h"
#include "motion/BackEnd.h"
#include "parameters/GeneralSettings.h"
#include "parameters/SettingsSnapshot.h"
#include "parameters/SettingsStore.h"
#include "parameters/ToolTable.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using MF = MachineFunctions;
using Runner = MachineFunctionRunner;

class FunctionBackEnd : public BackEnd {
public:
    void QueueSetOutput(int signal, bool on) override { outputs.emplace_back(signal, on); }
    void SetThc(bool on) override { thc.push_back(on); }
    void UnlockDoor() override { ++unlocks; }
    bool IsBusy() const override { return busy; }
    std::vector<std::pair<int, bool>> outputs;
    std::vector<bool> thc;
    int unlocks = 0;
    // Holds a pending number-only change open in Poll. It is separate from the host's busy flag,
    // which decides whether a toggle starts a macro or switches an output directly.
    bool busy = false;
};

class FunctionHostRecorder : public MachineFunctionHost {
public:
    bool CheckReady() override { return ready; }
    bool CheckHoming() override { return homed; }
    bool IsBusy() override { return busy; }
    BackEnd* Machine() override { return &machine; }
    void StartMacro(const std::string& line) override { macros.push_back(line); }
    // Logs the line and its right in step, so equal indexes belong together until a test clears
    // only one of the two lists. It reports success for each line, so the runner never meets a
    // failed MDI line here.
    bool ExecuteMdi(const std::string& line, int right) override
    {
        mdiRights.push_back(right);
        mdi.push_back(line);
        return true;
    }
    void FollowTool(int tool) override { followed.push_back(tool); }
    void Notify(const std::string& text) override { notices.push_back(text); }
    void Tell(const std::string& text) override { told.push_back(text); }
    const ActionRights& Rights() const override { return access.rights; }

    // The defaults describe a machine that accepts requests; a test changes just the flag whose
    // refusal it wants to see.
    bool ready = true, homed = true, busy = false;
    FunctionBackEnd machine;
    std::vector<std::string> macros, mdi, notices, told;
    std::vector<int> followed;
    std::vector<int> mdiRights; // the right each MDI line was sent with
    // Refusals for a missing right are logged in access.told, apart from the host's own told list,
    // which receives the door message.
    TestRights access;
};

class MachineFunctionRunnerTest : public ::testing::Test {
protected:
    MachineFunctionRunnerTest() : m_runner(m_host, m_state, m_settings, m_tools)
    {
        // Tool 4 is the only listed tool. Its number, place and length all differ from those of
        // the loaded tool, so a change that updates just some of them shows up.
        ToolRecord tool;
        tool.numT = 4;
        tool.numP = 2;
        tool.len1 = 37.5;
        m_tools.AddTool(tool);
        // Mode 1 is the configured value that a number-only change must put back after working
        // with 2.
        m_settings.EditGeneralSettings([](GeneralSettings& g) { g.ToolChangeMode = 1; });
        // The spindle holds tool 1 of place 1.
        m_state.SetCurrTool(1, 1, 10.0);
        // T and P are kept as letter variables beside the current tool, and a refused change must
        // leave both copies alone.
        m_state.SetLetterVar('T', 1);
        m_state.SetLetterVar('P', 1);
    }
    int ChangerMode() const { return m_settings.Current()->general->ToolChangeMode; }
    // Asks for the listed tool 4 at place 2; a test that needs an unlisted tool builds its own
    // request.
    Runner::ToolRequest Request(MF::ToolChangeMode mode, bool measure) const { return {4, 2, mode, measure}; }
    // Compares against the values set in the constructor, so it holds only while no earlier change
    // in the same test was accepted.
    void ExpectToolUnchanged() const
    {
        EXPECT_EQ(m_state.GetCurrTool(), 1);
        EXPECT_EQ(m_state.GetCurrToolPlace(), 1);
        EXPECT_DOUBLE_EQ(m_state.GetToolLength(), 10.0);
        EXPECT_EQ(m_state.GetLetterVar('T'), 1);
        EXPECT_EQ(m_state.GetLetterVar('P'), 1);
    }

    FunctionHostRecorder m_host;
    MachineState m_state{"FunctionTest"};
    SettingsStore m_settings;
    ToolTable m_tools;
    // Declared last because members are built in declaration order: the host, state, settings and
    // table must exist before the runner receives them.
    Runner m_runner;
};

// When idle, the runner only starts a macro and leaves the mode bits as they were. When busy, it
// queues the coolant output and flips the bit itself: M7 with mist and flood set queues mist off
// and leaves just the flood bit.
TEST_F(MachineFunctionRunnerTest, TogglesRunLinesWhenIdleAndSwitchOnlyCoolantWhenBusy)
{
    struct Case {
        int m;
        unsigned bits;
        bool busy, ready;
        std::vector<std::string> macros;
        std::vector<std::pair<int, bool>> outputs;
        unsigned bitsAfter;
    };
    // The Bit constants are positions, not masks, hence the shifts.
    const unsigned flood = 1u << MF::BitFlood, mist = 1u << MF::BitMist;
    const Case cases[] = {
        {8, 0, false, true, {"M8"}, {}, 0},
        {8, flood, false, true, {"M9"}, {}, flood},
        {3, 0, false, true, {"M3"}, {}, 0},
        {8, 0, true, true, {}, {{MF::OutputFlood, true}}, flood},
        {7, mist | flood, true, true, {}, {{MF::OutputMist, false}}, flood},
        {3, 0, true, true, {}, {}, 0},   // the spindle never changes during a run or jog
        {8, 0, false, false, {}, {}, 0}, // not ready: nothing at all
        {8, 0, true, false, {}, {}, 0},
    };
    for (const Case& c : cases) {
        // Both logs grow with each call, so without clearing them a row would be compared with the
        // output of the rows before it.
        m_host.macros.clear();
        m_host.machine.outputs.clear();
        m_host.busy = c.busy;
        m_host.ready = c.ready;
        m_state.SetModeBits(c.bits);
        m_runner.ToggleMFunction(c.m);
        const std::string what = "M" + std::to_string(c.m) + " busy " + std::to_string(c.busy) + " ready " +
                                 std::to_string(c.ready) + " bits " + std::to_string(c.bits);
        EXPECT_EQ(m_host.macros, c.macros) << what;
        EXPECT_EQ(m_host.machine.outputs, c.outputs) << what;
        EXPECT_EQ(m_state.GetModeBits(), c.bitsAfter) << what;
    }
}

// Switching an output on needs its right; switching it off stays open to
// everyone, since it makes the machine safer. A tool change needs its right
// and carries it on to its MDI lines.
TEST_F(MachineFunctionRunnerTest, SwitchingOnAndToolChangesNeedTheirRights)
{
    // All the rights these cases need are denied at once, so whatever still gets through needs
    // none of them.
    m_host.access.denied = {ActionRights::SpindleCw, ActionRights::SpindleCcw, ActionRights::Flood, ActionRights::Mist,
                            ActionRights::ToolChange};
    const unsigned cw = 1u << MF::BitSpindleCw, flood = 1u << MF::BitFlood, mist = 1u << MF::BitMist;
    struct Case {
        int m;
        unsigned bits;
        bool busy;
        std::vector<std::string> macros;
        std::vector<std::pair<int, bool>> outputs;
    };
    // The first four rows would switch something on and must yield nothing, idle or busy. The last
    // three start from a set bit, so the same M numbers now mean off and pass despite the denied
    // rights.
    const Case cases[] = {
        {3, 0, false, {}, {}},
        {4, 0, false, {}, {}},
        {8, 0, false, {}, {}},
        {7, 0, true, {}, {}},
        {3, cw, false, {"M5"}, {}},
        {8, flood, false, {"M9"}, {}},
        {7, mist, true, {}, {{MF::OutputMist, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "M" << c.m << " bits " << c.bits << " busy " << c.busy);
        m_host.macros.clear();
        m_host.machine.outputs.clear();
        m_host.access.told.clear();
        m_host.busy = c.busy;
        m_state.SetModeBits(c.bits);
        m_runner.ToggleMFunction(c.m);
        EXPECT_EQ(m_host.macros, c.macros);
        EXPECT_EQ(m_host.machine.outputs, c.outputs);
        // A row with neither macro nor output is a refusal and must leave exactly one message; a
        // permitted row leaves none. M4 with no bits gives 1, M3 with the clockwise bit gives 0
        // because M5 runs.
        EXPECT_EQ(m_host.access.told.size(), c.macros.empty() && c.outputs.empty() ? 1u : 0u);
    }

    // The last row left the host busy. With that cleared, the missing right is what remains to
    // refuse the change.
    m_host.busy = false;
    EXPECT_EQ(m_runner.ChangeTool(Request(MF::ToolChangeMode::Manual, false)), Runner::ToolChangeResult::Refused);
    ExpectToolUnchanged();
    EXPECT_TRUE(m_host.mdi.empty());
    // The same request passes once the right is back, which ties the refusal above to the right
    // alone.
    m_host.access.denied.clear();
    EXPECT_EQ(m_runner.ChangeTool(Request(MF::ToolChangeMode::Manual, false)), Runner::ToolChangeResult::Issued);
    // Two empty lists would compare equal below and prove nothing.
    ASSERT_FALSE(m_host.mdiRights.empty());
    // The expected list holds one ToolChange right per MDI line, so a line sent with another right
    // fails the comparison.
    EXPECT_EQ(m_host.mdiRights, std::vector<int>(m_host.mdi.size(), ActionRights::ToolChange));
}

// ToggleThc takes the state on display and sends its opposite: shown on sends false, shown off
// sends true. After the direct true, the log therefore reads true, false, true.
TEST_F(MachineFunctionRunnerTest, ThcFollowsTheRequestAndTheToggleInvertsWhatIsShown)
{
    m_runner.SetThcEnabled(true);
    m_runner.ToggleThc(true);
    m_runner.ToggleThc(false);
    EXPECT_EQ(m_host.machine.thc, (std::vector<bool>{true, false, true}));
}

TEST_F(MachineFunctionRunnerTest, TheDoorUnlocksOnlyWhileTheMachineIsIdle)
{
    // Unlocking switches spindle, coolant and drives off: never under a jog,
    // a homing run or a program.
    // The refusal says why.
    m_host.busy = true;
    EXPECT_FALSE(m_runner.UnlockDoor());
    EXPECT_EQ(m_host.machine.unlocks, 0);
    // Must stop the test on failure, since the next line reads the first entry.
    ASSERT_EQ(m_host.told.size(), 1u);
    EXPECT_NE(m_host.told[0].find("door stays locked"), std::string::npos) << m_host.told[0];
    m_host.busy = false;
    EXPECT_TRUE(m_runner.UnlockDoor());
    EXPECT_EQ(m_host.machine.unlocks, 1);
    // Still one message in total: a successful unlock adds none.
    EXPECT_EQ(m_host.told.size(), 1u);
}

TEST_F(MachineFunctionRunnerTest, ManualChangeSetsTheToolRunsItsLinesAndTakesTheListedLength)
{
    EXPECT_EQ(m_runner.ChangeTool(Request(MF::ToolChangeMode::Manual, true)), Runner::ToolChangeResult::Issued);
    // M66 comes from the manual mode, and G79 follows because the request asks for measuring.
    EXPECT_EQ(m_host.mdi, (std::vector<std::string>{"M66", "G79"}));
    EXPECT_EQ(m_host.followed, std::vector<int>{4});
    EXPECT_EQ(m_state.GetCurrTool(), 4);
    EXPECT_EQ(m_state.GetCurrToolPlace(), 2);
    // The length comes from the tool table entry, not from the G79 line, which the fake host only
    // logs.
    EXPECT_DOUBLE_EQ(m_state.GetToolLength(), 37.5);
    EXPECT_EQ(m_state.GetLetterVar('T'), 4);
    EXPECT_EQ(m_state.GetLetterVar('P'), 2);

    // A tool the table does not list keeps length 0.
    EXPECT_EQ(m_runner.ChangeTool({9, 0, MF::ToolChangeMode::Manual, false}), Runner::ToolChangeResult::Issued);
    EXPECT_EQ(m_state.GetCurrTool(), 9);
    EXPECT_DOUBLE_EQ(m_state.GetToolLength(), 0.0);
}

TEST_F(MachineFunctionRunnerTest, RefusedChangesLeaveTheStoredToolAlone)
{
    // Zero marks the changer state as unknown, which blocks an automatic change with a notice.
    m_state.SetVar(Runner::ChangerKnownVar, 0.0);
    EXPECT_EQ(m_runner.ChangeTool(Request(MF::ToolChangeMode::Automatic, true)), Runner::ToolChangeResult::Refused);
    ASSERT_EQ(m_host.notices.size(), 1u);
    EXPECT_NE(m_host.notices[0].find("tool changer is undefined"), std::string::npos);
    ExpectToolUnchanged();

    // The changer is now known and the mode is manual, so missing homing is the only reason left
    // to refuse.
    m_host.homed = false;
    m_state.SetVar(Runner::ChangerKnownVar, 1.0);
    EXPECT_EQ(m_runner.ChangeTool(Request(MF::ToolChangeMode::Manual, false)), Runner::ToolChangeResult::Refused);
    ExpectToolUnchanged();
    // Nothing was cleared since the start, so these two checks cover both refusals.
    EXPECT_TRUE(m_host.mdi.empty());
    EXPECT_TRUE(m_host.followed.empty());
}

// The request starts M6 as a macro, takes the new number and sets mode 2 at once. G79 and the
// return to mode 1 wait for a Poll that finds the back end idle.
TEST_F(MachineFunctionRunnerTest, NumberOnlyWaitsThroughTheTimerThenAllowsAnAutomaticChange)
{
    m_state.SetVar(Runner::ChangerKnownVar, 0.0);
    EXPECT_EQ(m_runner.ChangeTool(Request(MF::ToolChangeMode::NumberOnly, true)), Runner::ToolChangeResult::Pending);
    EXPECT_EQ(m_host.macros, std::vector<std::string>{"M6"});
    EXPECT_EQ(ChangerMode(), 2) << "the changer is ignored while the number changes";
    EXPECT_EQ(m_state.GetCurrTool(), 4);
    EXPECT_TRUE(m_runner.IsChangingTool());
    // The host is idle, ready and homed here, so the pending change itself is what refuses the
    // second one.
    EXPECT_EQ(m_runner.ChangeTool(Request(MF::ToolChangeMode::Manual, false)), Runner::ToolChangeResult::Refused)
        << "one change at a time";

    // A Poll during motion must change nothing: G79 sent now would run before the macro had
    // finished.
    m_host.machine.busy = true;
    m_runner.Poll();
    EXPECT_TRUE(m_runner.IsChangingTool());
    EXPECT_EQ(ChangerMode(), 2);
    EXPECT_TRUE(m_host.mdi.empty());

    m_host.machine.busy = false;
    m_runner.Poll();
    EXPECT_FALSE(m_runner.IsChangingTool());
    EXPECT_EQ(ChangerMode(), 1) << "the configured mode comes back";
    // The variable started at 0, so finishing the change is what makes the changer known and lets
    // the automatic change below through.
    EXPECT_EQ(m_state.GetVar(Runner::ChangerKnownVar), 1.0);
    EXPECT_EQ(m_host.mdi, std::vector<std::string>{"G79"});
    EXPECT_EQ(m_host.followed, std::vector<int>{4});
    EXPECT_DOUBLE_EQ(m_state.GetToolLength(), 37.5);

    // Drops the G79 of the finished change. The automatic change sends M6 as an MDI line, whereas
    // the number-only change started it as a macro.
    m_host.mdi.clear();
    EXPECT_EQ(m_runner.ChangeTool(Request(MF::ToolChangeMode::Automatic, false)), Runner::ToolChangeResult::Issued);
    EXPECT_EQ(m_host.mdi, std::vector<std::string>{"M6"});
}

} // namespace
