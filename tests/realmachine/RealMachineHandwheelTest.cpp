/*
 * Runs handwheel jogs on a simulated machine and checks the wheel commands that its loop sends to
 * the motion module. Wheel samples, each a position with two time stamps, come either from
 * SetHandWheelPos or from the hand-set values of the fake I/O, depending on the handwheel kind.
 * The loop runs alongside the test, so a test sets a sample, waits for further commands and only
 * then looks at the result. Stopping is also asynchronous: the tests wait until the machine is no
 * longer busy before they check what the stop left behind.
 */
#include "realmachine/RealMachine.h"

#include "app/AppContext.h"
#include "parameters/AxisParameters.h"
#include "parameters/GeneralSettings.h"
#include "parameters/SettingsStore.h"
#include "realmachine/MachineRig.h"
#include "realmachine/StreamingMachine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int WheelTick = 100000; // 10 ms in 100 ns

class RealMachineHandwheelTest : public ::testing::Test {
protected:
    RealMachineHandwheelTest()
    {
        StreamingMachine::Configure(m_context, -1000, 1000, false, false);
        m_context.Settings().EditAxisParameters([](AxisParameters& p) {
            p.WheelAccFactor = 100;
            p.WheelFilterTime = 40;
        });
    }
    // Waits until the loop has sent n more commands.
    static void AwaitCycles(Rig& rig, int n)
    {
        // The target counts from the commands already sent, so set the new sample before calling
        // this. Call it only while a jog is running, since nothing but further wheel commands ends
        // the wait.
        const int target = rig.m_module.GetWheelCommands() + n;
        while (rig.m_module.GetWheelCommands() < target)
            std::this_thread::yield();
    }
    static bool Has(Rig& rig, const std::string& command)
    {
        // One local copy supplies both ends of the search. The match is on the whole text and
        // covers the full history, so it proves that a command was sent but not when.
        const auto c = rig.m_module.GetCommands();
        return std::find(c.begin(), c.end(), command) != c.end();
    }

    AppContext m_context;
};

} // namespace

TEST_F(RealMachineHandwheelTest, AScriptedWheelDrivesTheLoopUntilItIsStopped)
{
    Rig rig;
    rig.machine.SetHandwheelKind(3);
    rig.machine.SetHandWheelPos(0, 0, 0);
    rig.machine.StartHandwheelJog(true, 0, 0.01, 20, false);
    ASSERT_TRUE(rig.machine.IsHandwheelJogActive());
    EXPECT_TRUE(Has(rig, "HandwheelMode 1000 20"));
    for (int i = 1; i <= 10; ++i) {
        // Position and stamps advance together, 50 counts every 10 ms, which gives the loop a
        // steady forward speed.
        rig.machine.SetHandWheelPos(50 * i, i * WheelTick, i * WheelTick);
        AwaitCycles(rig, 2);
    }
    // Turned forward: the module is sent along +X, within the jog speed.
    FakeMotionModule::WheelCommand w = rig.m_module.GetLastWheelCommand();
    EXPECT_GT(w.counts[0], 0);
    EXPECT_EQ(w.counts[1], 0);
    EXPECT_GT(w.fraction, 0);
    EXPECT_LE(w.fraction, 1 << 30);

    // A count with the stamp it had before: still a sane command.
    rig.machine.SetHandWheelPos(700, 10 * WheelTick, 10 * WheelTick);
    // The position went from 500 to 700 with no time between the stamps, so a speed taken from the
    // difference would divide by zero.
    AwaitCycles(rig, 8);
    w = rig.m_module.GetLastWheelCommand();
    EXPECT_GE(w.fraction, 0);
    EXPECT_LE(w.fraction, 1 << 30);

    rig.machine.StartHandwheelJog(false, 0, 0, 0, false);
    while (rig.machine.IsBusy())
        std::this_thread::yield();
    rig.machine.SyncChain();
    EXPECT_FALSE(rig.machine.IsHandwheelJogActive());
    // The stop command repeats the 20 given at the start, although the stopping call passed 0.
    EXPECT_TRUE(Has(rig, "HandwheelMode 0 20"));
    // Taken once the loop has ended, so a single wheel command during the next three ticks would
    // show up.
    const int sent = rig.m_module.GetWheelCommands();
    rig.Ticks(3);
    EXPECT_EQ(rig.m_module.GetWheelCommands(), sent);
}

TEST_F(RealMachineHandwheelTest, ADoorOpenedDuringAWheelMoveStopsIt)
{
    struct Case {
        const char* name;
        int doorMode;
        bool stops;
    };
    const Case cases[] = {{"mode 2", 2, true}, {"mode 3, drives at full speed", 3, true}, {"no door", 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The door mode is set before the case builds its own Rig, so no state carries over from
        // the previous mode.
        m_context.Settings().EditGeneralSettings([&](GeneralSettings& g) { g.SafetyDoorMode = c.doorMode; });
        Rig rig;
        rig.machine.SetHandwheelKind(3);
        rig.machine.SetHandWheelPos(0, 0, 0);
        rig.machine.StartHandwheelJog(true, 0, 0.01, 20, false);
        ASSERT_TRUE(rig.machine.IsHandwheelJogActive());
        rig.machine.SetHandWheelPos(100, WheelTick, WheelTick);
        AwaitCycles(rig, 8);
        rig.io.inputs[SafetyPlc::DoorInput2] = true;
        // Stopped, or enough cycles for several door checks of the loop.
        const int until = rig.m_module.GetWheelCommands() + 40;
        // A stopped jog ends this wait through the first condition, as its command count may never
        // reach the limit. With mode 0 the jog goes on, and the 40 further commands end it.
        while (rig.machine.IsHandwheelJogActive() && rig.m_module.GetWheelCommands() < until)
            std::this_thread::yield();
        ASSERT_EQ(rig.machine.IsHandwheelJogActive(), !c.stops);
        if (c.stops) {
            while (rig.machine.IsBusy())
                std::this_thread::yield();
            EXPECT_TRUE(Has(rig, "HandwheelMode 0 20"));
        } else {
            // Here the door did not end the jog, so it is stopped by hand before the Rig goes out
            // of scope.
            rig.machine.StartHandwheelJog(false, 0, 0, 0, false);
        }
    }
}

TEST_F(RealMachineHandwheelTest, ANetworkHandSetWithoutItsModuleStartsNothing)
{
    Rig rig;
    // Kind 1 takes its samples from the hand-set, and rig.io.handset is not switched on here as it
    // is in the next test.
    rig.machine.SetHandwheelKind(1);
    rig.machine.StartHandwheelJog(true, 0, 0.01, 20, false);
    EXPECT_FALSE(rig.machine.IsHandwheelJogActive());
    EXPECT_FALSE(rig.machine.IsBusy());
    EXPECT_EQ(rig.m_module.GetWheelCommands(), 0);
}

TEST_F(RealMachineHandwheelTest, ANetworkHandSetsValuesDriveTheJogAndItsDisplayGoesToTheModuleIo)
{
    Rig rig;
    rig.io.handset = true;
    rig.machine.SetHandwheelKind(1);
    // A different value in each slot shows that the index is passed through: slot 4 must read 40.
    for (int i = 0; i < 6; ++i)
        rig.io.handsetValues[static_cast<size_t>(i)] = 10 * i;
    EXPECT_EQ(rig.machine.GetHandWheelValue(4), 40) << "the hand-set's status values as polled";
    EXPECT_EQ(rig.machine.GetHandWheelValue(0), 0);

    rig.io.handsetValues[0] = 0;
    rig.machine.StartHandwheelJog(true, 1, 0.01, 20, false);
    ASSERT_TRUE(rig.machine.IsHandwheelJogActive());
    // Each new sample of the hand-set has a new stamp; the wheel turns backwards.
    for (int i = 1; i <= 10; ++i) {
        // Slots 0 to 2 carry the position and the two stamps, in the order of the SetHandWheelPos
        // arguments.
        rig.io.handsetValues[0] = -50 * i;
        rig.io.handsetValues[1] = i * WheelTick;
        rig.io.handsetValues[2] = i * WheelTick;
        AwaitCycles(rig, 2);
    }
    const FakeMotionModule::WheelCommand w = rig.m_module.GetLastWheelCommand();
    EXPECT_LT(w.counts[1], 0) << "along -Y";
    EXPECT_EQ(w.counts[0], 0);
    EXPECT_GT(w.fraction, 0);
    EXPECT_GT(rig.io.handsetPolls.load(), 10) << "the loop reads the hand-set between its checks";

    rig.machine.StartHandwheelJog(false, 0, 0, 0, false);
    while (rig.machine.IsBusy())
        std::this_thread::yield();
    EXPECT_FALSE(rig.machine.IsHandwheelJogActive());

    rig.machine.SetDisplayWord(32767);
    rig.machine.SetDisplayText("X: 1.0");
    // Comparing the whole list also proves that the jog itself wrote nothing to the display.
    EXPECT_EQ(rig.io.Display(), (std::vector<std::string>{"line 32767", "text X: 1.0"}));
}
