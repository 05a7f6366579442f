/*
 * Exercises manual jogs, a positioning move and the lubrication pulse of the machine back-end
 * against a fake motion module and fake I/O. Each test first edits the settings it depends on,
 * then builds a Rig, starts a motion and waits until the machine is idle before reading anything.
 * Results are judged by the counts the module holds, the commands and positions it was sent, the
 * limit conditions armed on the I/O and the texts in the message list. Distances are in mm and
 * counts are 1000 per mm, so a 3 mm jog must read 3000.
 */
#include "realmachine/RealMachine.h"

#include "app/AppContext.h"
#include "foundation/Error_t.h"
#include "foundation/MessageListStore.h"
#include "parameters/AxisMapping.h"
#include "parameters/AxisParameters.h"
#include "parameters/GeneralSettings.h"
#include "parameters/SettingsStore.h"
#include "realmachine/MachineRig.h"
#include "realmachine/StreamingMachine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace {

class RealMachineJogTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for every test, so each body starts from this configuration
    // and its own edits do not leak into the next.
    RealMachineJogTest() { StreamingMachine::Configure(m_context, -1000, 1000, false, false); }
    // Blocks until the motion is over: it yields while the machine is busy, then syncs the chain,
    // so callers can compare counts and commands straight away.
    static void Jog(Rig& rig, const JogRequest& r, bool twoAxes = false)
    {
        if (twoAxes)
            rig.machine.JogTwoAxes(r);
        else
            rig.machine.Jog(r);
        while (rig.machine.IsBusy())
            std::this_thread::yield();
        rig.machine.SyncChain();
    }

    AppContext m_context;
};

} // namespace

TEST_F(RealMachineJogTest, AJogStopsInFrontOfTheKeepOutAreaAndIsThenRefused)
{
    m_context.Settings().EditGeneralSettings([](GeneralSettings& s) {
        s.AtcHasKeepout = true;
        // The start at the origin lies inside the Y and Z ranges of this box, so a jog along X
        // alone meets it, at X = 20.
        s.AtcKeepoutMin = XyzVector(20, -10, -50);
        s.AtcKeepoutMax = XyzVector(30, 10, 10);
    });
    MessageListStore& messages = m_context.Messages();
    Rig rig;
    Jog(rig, {.axis = 0, .positive = true, .step = 50, .feed = 50});
    EXPECT_EQ(rig.X(), 20000);
    EXPECT_EQ(messages.Count(), 0);
    // Taken after the first jog: an unchanged size later proves that the refused jog sent no
    // position at all, not merely that X ended where it was.
    const size_t sent = rig.m_module.GetSent().size();
    Jog(rig, {.axis = 0, .positive = true, .step = 5, .feed = 50});
    EXPECT_EQ(rig.X(), 20000);
    EXPECT_EQ(rig.m_module.GetSent().size(), sent);
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_EQ(messages.ItemText(0), Error_t(ErrorCode::KeepOutCollision).GetText());
}

TEST_F(RealMachineJogTest, ATwoAxisJogMovesBothAxesTogether)
{
    Rig rig;
    // One step serves both axes and each has its own sign, hence +3000 and -3000.
    Jog(rig, {.axis = 0, .positive = true, .axis2 = 1, .positive2 = false, .step = 3, .feed = 20}, true);
    const auto counts = rig.m_module.GetCounts();
    EXPECT_EQ(counts[0], 3000);
    EXPECT_EQ(counts[1], -3000);
}

TEST_F(RealMachineJogTest, MoveToKeepsWUpUntilTheLastMove)
{
    // W (a second Z) on the fourth channel, moved by the module's fourth count.
    m_context.Settings().EditAxisMapping([](AxisMapping& m) {
        const int names[AxisMapping::NumSlots] = {1, 2, 3, 9, 0, 0, 0, 0, 0};
        m.Assign(names, 0, *TheAxisParameters());
    });
    m_context.Settings().EditAxisParameters([](AxisParameters& p) { p.Axis[3].MaxVelocity = 100; });
    for (bool treatWasZ : {true, false}) {
        SCOPED_TRACE(treatWasZ);
        m_context.Settings().EditGeneralSettings([&](GeneralSettings& s) { s.TreatWasZ = treatWasZ; });
        Rig rig;
        const int w = TheAxisMapping()->GetChannelOfLetter('W');
        ASSERT_EQ(w, 3);
        AxisVector target;
        target[0] = 30;
        target[w] = -5;
        rig.machine.MoveTo(target, 10.0, 0.0, false);
        while (rig.machine.IsBusy())
            std::this_thread::yield();
        rig.machine.SyncChain();
        // Until X has arrived, W is never below where it started.
        bool lowered = false;
        // A position with X short of 30000 and W already negative means both moved together. That
        // must occur without TreatWasZ and must not occur with it.
        for (const auto& s : rig.m_module.GetSent())
            lowered = lowered || (s.counts[0] < 30000 && s.counts[3] < 0);
        EXPECT_EQ(lowered, !treatWasZ);
        const auto counts = rig.m_module.GetCounts();
        EXPECT_EQ(counts[0], 30000);
        EXPECT_EQ(counts[3], -5000);
        EXPECT_EQ(counts[2], 0);
    }
}

TEST_F(RealMachineJogTest, ALubricationPulseLastsOnePollPer40MsAndAtLeastTwo)
{
    struct Case {
        double seconds;
        int polls;
    };
    // The expected polls fit the whole 40 ms periods plus one, with a floor of two: 1.0 s holds 25
    // and gives 26, 2.5 s holds 62 and gives 63, 0.02 s holds none and gives 2.
    for (const Case& c : {Case{0.0, 2}, Case{0.02, 2}, Case{1.0, 26}, Case{2.5, 63}}) {
        SCOPED_TRACE(c.seconds);
        m_context.Settings().EditGeneralSettings([&](GeneralSettings& s) { s.LubePulsSecs = c.seconds; });
        Rig rig;
        rig.machine.TriggerPulseOutput();
        EXPECT_EQ(rig.io.pulse.load(), c.polls);
    }
}

TEST_F(RealMachineJogTest, AJogLeavesAnActiveLimitSwitchOnlyInTheOtherDirection)
{
    MessageListStore& messages = m_context.Messages();
    Rig rig;
    rig.io.standardLimits = true;
    // Without a limit switch the standard condition stays and the queue is kept.
    Jog(rig, {.axis = 0, .positive = true, .step = 5, .feed = 50});
    EXPECT_EQ(rig.X(), 5000);
    EXPECT_TRUE(rig.io.Arms().empty());

    rig.io.inputs[RealMachine::LimitPlusInput] = true; // X ran onto its limit+
    // Marks where this jog's commands begin, since the fake's list also holds those of the first
    // jog.
    const size_t before = rig.m_module.GetCommands().size();
    Jog(rig, {.axis = 0, .positive = false, .step = 2, .feed = 50});
    EXPECT_EQ(rig.X(), 3000) << "away from the switch";
    EXPECT_EQ(messages.Count(), 0);
    const auto commands = rig.m_module.GetCommands();
    const std::vector<std::string> jog(commands.begin() + static_cast<long>(before), commands.end());
    ASSERT_GE(jog.size(), 2u);
    // The stopped queue is cleared and the output word sent behind it before the move.
    EXPECT_EQ(jog[0], "ClearBuffer");
    // A search limited to position 0 is a prefix test; the output word's value is left open.
    EXPECT_EQ(jog[1].rfind("Outputs ", 0), 0u) << jog[1];
    // The jog arms the limit in its own direction, here 20 for limit- of X, and restores the
    // standard condition afterwards. The active limit+ is left out, or the jog could not get away.
    EXPECT_EQ(rig.io.Arms(), (std::vector<std::string>{" 20 on", "standard"}));

    // Towards the switch the jog's own condition stops it at the first poll.
    Jog(rig, {.axis = 0, .positive = true, .step = 50, .feed = 50});
    // From 3000 the full 50 mm would end at 53000; at most 5 mm of travel is accepted.
    EXPECT_LT(rig.X(), 3000 + 5 * 1000 + 1);
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_EQ(messages.ItemText(0), Error_t(ErrorCode::LimitSwitch).GetText());
    // The standard condition is back (the stop's queue clear arms it once more).
    const auto arms = rig.io.Arms();
    ASSERT_GE(arms.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(arms.begin(), arms.begin() + 4),
              (std::vector<std::string>{" 20 on", "standard", " 40 on", "standard"}));
    EXPECT_EQ(arms.back(), "standard");
}

// The switches of a gantry belong to its two motors: a jog that leaves the
// slave's active limit- is guarded by both motors' limit+, and one back
// towards it stops at once.
TEST_F(RealMachineJogTest, AGantryJogIsGuardedByTheSwitchesOfBothMotors)
{
    m_context.Settings().EditAxisMapping([](AxisMapping& m) {
        // The second 2 puts another Y motor on the fourth channel, which makes it the slave of
        // channel 1.
        const int names[AxisMapping::NumSlots] = {1, 2, 3, 2, 0, 0, 0, 0, 0};
        m.Assign(names, 0, *TheAxisParameters());
    });
    MessageListStore& messages = m_context.Messages();
    Rig rig;
    rig.io.standardLimits = true;
    rig.io.inputs[RealMachine::LimitMinusInput + 3] = true; // the slave ran onto its limit-
    Jog(rig, {.axis = 1, .positive = true, .step = 2, .feed = 50});
    EXPECT_EQ(messages.Count(), 0);
    ASSERT_FALSE(rig.io.Arms().empty());
    // Limit+ inputs count up from 40 by channel, so channels 1 and 3 give 41 and 43.
    EXPECT_EQ(rig.io.Arms().front(), " 41 on 43 on");

    Jog(rig, {.axis = 1, .positive = false, .step = 50, .feed = 50});
    ASSERT_EQ(messages.Count(), 1) << "towards the slave's switch";
    // The first jog ended at +2 mm, so an unhindered 50 mm back would reach -48 mm.
    EXPECT_GT(rig.m_module.GetCounts()[1], -48 * 1000) << "stopped on the way";
    EXPECT_EQ(messages.ItemText(0), Error_t(ErrorCode::LimitSwitch).GetText());
    const auto arms = rig.io.Arms();
    EXPECT_NE(std::find(arms.begin(), arms.end(), " 21 on 23 on"), arms.end());
}
