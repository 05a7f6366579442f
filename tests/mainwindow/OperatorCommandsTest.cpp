/*
 * Presses the operator's commands on fakes and compares what they recorded. OperatorCommands gets
 * a recording host with its back end, a fake offset target, a machine state, a settings store and
 * an activity variable that the tests and the commands both write. Each command test sets the
 * fakes' flags, calls a command and reads the lists and counters; nothing moves or ends by itself,
 * so a test also sets busy and activity by hand. The last test scans a real folder of macro files
 * instead.
 */
#include "mainwindow/OperatorCommands.h"
#include "TestRights.h"
#include "coordinates/WorkOffsetTarget.h"
#include "interpreter/MachineState.h"
#include "mainwindow/OperatorCommandHost.h"
#include "mainwindow/UserMacroList.h"
#include "motion/BackEnd.h"
#include "parameters/AxisMapping.h"
#include "parameters/AxisParameters.h"
#include "parameters/SettingsSnapshot.h"
#include "parameters/SettingsStore.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Records homing masks and breaks but simulates no run: Home leaves busy alone, so a homing run
// lasts until the test clears busy and polls.
class HomingBackEnd : public BackEnd {
public:
    void Home(int axisMask) override { homed.push_back(axisMask); }
    void Break() override { ++breaks; }
    bool IsBusy() const override { return busy; }
    bool IsEstopSharedWithServoReady() const override { return estopOnServoReady; }
    std::vector<int> homed;
    int breaks = 0;
    bool busy = false;
    bool estopOnServoReady = false;
};

// Answers the commands' questions from plain flags and logs requests in lists or counters. The
// defaults describe a homed, ready machine with no program running and an operator who confirms,
// so a test changes just the condition it is about.
class CommandHostRecorder : public OperatorCommandHost {
public:
    bool CheckHoming() override { return homed; }
    bool CheckReady() override { return ready; }
    bool ExecuteMdi(const std::string& line, int right) override
    {
        mdiRights.push_back(right);
        // Notes how many hand-set resets came before this line; comparing the two lists afterwards
        // could not show their order.
        resetsBeforeMdi.push_back(resets.size());
        mdi.push_back(line);
        return true;
    }
    BackEnd* Machine() override { return &machine; }
    bool ConfirmAxisHoming(const std::string& axisName) override
    {
        asked.push_back(axisName);
        return confirm;
    }
    void EndHandwheelMode() override { ++handwheelEnds; }
    bool IsProgramRunning() override { return running; }
    void MarkMoved() override { ++moved; }
    void OffsetsChanged(bool rebuild) override { changes.push_back(rebuild); }
    void ResetHandSet(bool keepOverrideMode) override { resets.push_back(keepOverrideMode); }
    const ActionRights& Rights() const override { return access.rights; }

    bool homed = true, ready = true, confirm = true, running = false;
    HomingBackEnd machine;
    std::vector<std::string> mdi, asked;
    std::vector<bool> changes;
    std::vector<bool> resets; // keepOverrideMode of each hand-set reset
    std::vector<size_t> resetsBeforeMdi;
    std::vector<int> mdiRights; // the right each MDI line was sent with
    TestRights access;
    int handwheelEnds = 0, moved = 0;
};

// Stands in for the offsets with one selected number, 1 at first. CurrentTransformation throws, so
// a command that came to need it would fail the test loudly; the running state the tests vary is
// the host's, not the one here.
class FakeOffsets : public WorkOffsetTarget {
public:
    AxisVector MachinePosition() override { return position; }
    int CurrentOffset() override { return current; }
    void SelectOffset(int offset) override { current = offset; }
    bool IsProgramRunning() override { return false; }
    const Transformation& CurrentTransformation() override { throw std::logic_error("not used"); }
    void ChangeOffsetTo(const AxisVector& offset) override { changedTo.push_back(offset); }

    AxisVector position;
    int current = 1;
    std::vector<AxisVector> changedTo;
};

// Gives the commands three displayed axes at indices 0 to 2. m_commands is declared last because
// it is built from the members above it and, being destroyed first, does not outlive them.
class OperatorCommandsTest : public ::testing::Test {
protected:
    OperatorCommandsTest() : m_commands(m_host, m_offsets, m_state, m_settings, m_activity)
    {
        const int names[AxisMapping::NumSlots] = {1, 2, 3, 0, 0, 0, 0, 0, 0};
        m_settings.EditAxisParameters([](AxisParameters& p) {
            for (int c = 0; c < 3; ++c)
                p.Axis[c].DisplayAxis = true;
        });
        const AxisParameters axes = *m_settings.Current()->axes;
        m_settings.EditAxisMapping([&](AxisMapping& m) { m.Assign(names, 0, axes); });
    }
    void HomingOrder(int order)
    {
        m_settings.EditAxisParameters([order](AxisParameters& p) { p.HomingOrder = order; });
    }

    CommandHostRecorder m_host;
    FakeOffsets m_offsets;
    MachineState m_state{"CommandsTest"};
    SettingsStore m_settings;
    FrameActivity m_activity = FrameActivity::Idle;
    OperatorCommands m_commands;
};

TEST_F(OperatorCommandsTest, UserMacrosRunOnlyWhileIdleAndReady)
{
    struct Case {
        int n;
        FrameActivity activity;
        bool running, homed, ready;
        const char* line; // null: nothing runs
    };
    // Each refused row breaks just one condition: the jog, the running program, the missing
    // homing, the readiness or, with 21, a number past the last macro 20. The number is padded to
    // two digits, so 3 calls User03.txt.
    const Case cases[] = {
        {3, FrameActivity::Idle, false, true, true, "CALL \"User03.txt\""},
        {20, FrameActivity::Idle, false, true, true, "CALL \"User20.txt\""},
        {11, FrameActivity::Jog, false, true, true, nullptr},
        {11, FrameActivity::Idle, true, true, true, nullptr},
        {11, FrameActivity::Idle, false, false, true, nullptr},
        {11, FrameActivity::Idle, false, true, false, nullptr},
        {21, FrameActivity::Idle, false, true, true, nullptr},
    };
    for (const Case& c : cases) {
        m_host.mdi.clear();
        m_host.resets.clear();
        m_host.resetsBeforeMdi.clear();
        m_activity = c.activity;
        m_host.running = c.running;
        m_host.homed = c.homed;
        m_host.ready = c.ready;
        m_commands.InvokeUserMacro(c.n);
        EXPECT_EQ(m_host.mdi, c.line ? std::vector<std::string>{c.line} : std::vector<std::string>{}) << c.n;
        // A macro that starts first takes the hand-set out of its modes, keeping an override mode.
        EXPECT_EQ(m_host.resets, c.line ? std::vector<bool>{true} : std::vector<bool>{}) << c.n;
        EXPECT_EQ(m_host.resetsBeforeMdi, c.line ? std::vector<size_t>{1} : std::vector<size_t>{}) << c.n;
    }
}

TEST_F(OperatorCommandsTest, EveryHomingPressResetsTheHandSetFully)
{
    m_commands.Homing(10);
    EXPECT_TRUE(m_host.resets.empty()) << "no such axis";
    m_commands.Homing(-1);
    // False means the override mode is not kept, unlike the reset before a macro.
    EXPECT_EQ(m_host.resets, std::vector<bool>{false});
    // The press that stops the run resets it too.
    m_commands.Homing(-1);
    EXPECT_EQ(m_host.machine.breaks, 1);
    EXPECT_EQ(m_host.resets, (std::vector<bool>{false, false}));
}

TEST_F(OperatorCommandsTest, HomingAsksForOneAxisAndASecondPressStopsIt)
{
    m_commands.Homing(-1);
    EXPECT_TRUE(m_host.asked.empty()) << "all axes home without the axis question";
    EXPECT_EQ(m_host.machine.homed, std::vector<int>{-1});
    EXPECT_EQ(m_activity, FrameActivity::Homing);

    m_host.machine.busy = true;
    // While homing runs, a press for another axis is a stop too: it breaks the run and neither
    // asks about Y nor homes it.
    m_commands.Homing(1);
    EXPECT_EQ(m_host.machine.breaks, 1);
    EXPECT_FALSE(m_commands.PollHoming()) << "still running";
    m_host.machine.busy = false;
    // PollHoming returns true on the poll that finds the back end idle, and puts the activity back
    // to Idle so that the next press can home again.
    EXPECT_TRUE(m_commands.PollHoming());
    EXPECT_EQ(m_activity, FrameActivity::Idle);

    m_commands.Homing(1);
    EXPECT_EQ(m_host.asked, std::vector<std::string>{"Y"});
    // Axis index 1 becomes mask 1 << 1 = 2, while all axes use -1, in which each bit is set.
    EXPECT_EQ(m_host.machine.homed, (std::vector<int>{-1, 1 << 1}));

    m_activity = FrameActivity::Idle;
    m_host.confirm = false;
    m_commands.Homing(2);
    m_activity = FrameActivity::Jog;
    m_host.confirm = true;
    m_commands.Homing(2);
    EXPECT_EQ(m_host.machine.homed.size(), 2u) << "cancelled, then during a jog: nothing";
}

// The readiness check holds homing back, except where the emergency stop
// shares the servo-ready pin: it reads active until homing brings the
// drives up. A running program still keeps homing out.
TEST_F(OperatorCommandsTest, HomingSkipsTheReadyCheckOnlyWhereTheStopSharesTheServoReadyPin)
{
    struct Row {
        bool shared, ready, running, homes;
    };
    // The last row is ready and shares the pin, so only the running program can keep homing out
    // there.
    const Row rows[] = {{false, false, false, false},
                        {false, true, false, true},
                        {true, false, false, true},
                        {true, false, true, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(::testing::Message() << "shared " << r.shared << " ready " << r.ready << " running " << r.running);
        m_host.machine.homed.clear();
        m_host.machine.estopOnServoReady = r.shared;
        m_host.ready = r.ready;
        m_host.running = r.running;
        m_activity = FrameActivity::Idle;
        m_commands.Homing(-1);
        EXPECT_EQ(m_host.machine.homed, r.homes ? std::vector<int>{-1} : std::vector<int>{});
        EXPECT_EQ(m_activity, r.homes ? FrameActivity::Homing : FrameActivity::Idle);
    }
}

TEST_F(OperatorCommandsTest, HomingByMacroSendsG74Lines)
{
    HomingOrder(OperatorCommands::HomingByMacro);
    m_commands.Homing(-1);
    // The activity stayed Idle after the first press, so this one is sent as a second line instead
    // of stopping a run.
    m_commands.Homing(1);
    EXPECT_EQ(m_host.mdi, (std::vector<std::string>{"G74", "G74 Y0"}));
    EXPECT_TRUE(m_host.machine.homed.empty());
    EXPECT_EQ(m_activity, FrameActivity::Idle) << "the MDI command owns the run";
}

// Homing, macros and the work-offset choice ask their right before any
// question; the MDI line of a macro or of homing by macro carries that right
// on. A press that stops a homing run needs none.
TEST_F(OperatorCommandsTest, HomingMacrosAndOffsetsNeedTheirRights)
{
    // Axis rights lie 100 apart: HomingX is axis 0, HomingX + 100 is Y and HomingX + 200 is Z.
    // Denied here are homing all axes, homing Y and starting macros, one for each of the three
    // presses below.
    m_host.access.denied = {ActionRights::Homing, ActionRights::HomingX + 100, ActionRights::StartMacros};
    m_commands.InvokeUserMacro(3);
    m_commands.Homing(-1);
    m_commands.Homing(1);
    EXPECT_TRUE(m_host.mdi.empty());
    EXPECT_TRUE(m_host.machine.homed.empty());
    EXPECT_TRUE(m_host.asked.empty()) << "no axis question before the right";
    EXPECT_EQ(m_host.access.told.size(), 3u);
    EXPECT_EQ(m_activity, FrameActivity::Idle);

    m_commands.Homing(0); // X is held
    EXPECT_EQ(m_host.machine.homed, std::vector<int>{1});
    m_host.access.denied.insert(ActionRights::HomingX);
    // X lost its right during the run, yet the second press still breaks it, since a stop asks for
    // none.
    m_commands.Homing(0);
    EXPECT_EQ(m_host.machine.breaks, 1) << "stopping the run is always allowed";

    m_host.access.denied.clear();
    // Set by hand, because without a poll the broken run would still count as homing and the next
    // press would stop it again.
    m_activity = FrameActivity::Idle;
    HomingOrder(OperatorCommands::HomingByMacro);
    m_commands.Homing(2);
    m_commands.InvokeUserMacro(4);
    EXPECT_EQ(m_host.mdi, (std::vector<std::string>{"G74 Z0", "CALL \"User04.txt\""}));
    EXPECT_EQ(m_host.mdiRights, (std::vector<int>{ActionRights::HomingX + 200, ActionRights::StartMacros}));

    // The work offset too: a refused choice goes back to the active one.
    m_host.access.denied = {ActionRights::ChangeOffsets};
    m_commands.SelectCoordSystem(4);
    EXPECT_EQ(m_offsets.current, 1);
    EXPECT_EQ(m_host.changes, std::vector<bool>{false});
}

TEST_F(OperatorCommandsTest, ChoosingAWorkOffsetSelectsItOnlyWhenNoProgramRuns)
{
    m_commands.SelectCoordSystem(3);
    EXPECT_EQ(m_offsets.current, 3);
    EXPECT_EQ(m_host.moved, 1);
    EXPECT_EQ(m_host.handwheelEnds, 1);
    EXPECT_EQ(m_host.changes, std::vector<bool>{true});

    m_commands.SelectCoordSystem(3); // the same again: only the read-outs
    m_host.running = true;
    m_commands.SelectCoordSystem(5);
    EXPECT_EQ(m_offsets.current, 3);
    EXPECT_EQ(m_host.moved, 1);
    EXPECT_EQ(m_host.changes, (std::vector<bool>{true, false, false})) << "the choice goes back to the active one";
}

TEST(UserMacroList, ListsTheExistingMacrosWithTheirIndexAndTitle)
{
    TempFolder folder;
    ASSERT_TRUE(folder.Create("usermacros"));
    // The temporary stream closes at the end of its statement, so the text is on disk before Scan
    // reads it.
    std::ofstream(folder.Path() + "/User01.txt") << "#LABEL \"Probe\"\nG0 X0\n";
    std::ofstream(folder.Path() + "/User03.txt") << "G0 X1\n";
    std::ofstream(folder.Path() + "/User20.txt") << "#LABEL Park\n";
    const std::vector<UserMacroList::Entry> entries = UserMacroList::Scan(folder.Path());
    ASSERT_EQ(entries.size(), 3u);
    // Indices count from 0 and file names from 1, so User01 is index 0 and User20 index 19. The
    // missing User02 takes no entry but keeps its number, which leaves User03 at 2. Quotes around
    // a label are dropped.
    EXPECT_EQ(entries[0], (UserMacroList::Entry{0, "Probe"}));
    EXPECT_EQ(entries[1].index, 2);
    EXPECT_FALSE(entries[1].title.empty()) << "the built-in description";
    EXPECT_EQ(entries[2], (UserMacroList::Entry{19, "Park"}));
    EXPECT_EQ(UserMacroList::IconPath("/icons", 19), "/icons/User20.png");
}

} // namespace
