#include "realmachine/RealMachine.h"

#include "app/AppContext.h"
#include "coordinates/SpindleMapping.h"
#include "coordinates/SpindlePoint.h"
#include "foundation/MessageListStore.h"
#include "foundation/XyzVector.h"
#include "interpreter/MachineStateBit.h"
#include "interpreter/StateCmd.h"
#include "parameters/AxisMapping.h"
#include "parameters/AxisParameters.h"
#include "parameters/GeneralSettings.h"
#include "parameters/SettingsStore.h"
#include "realmachine/MachineRig.h"
#include "realmachine/StreamingMachine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int32_t HomingCountsPerMm = 1000;
constexpr int XHomeSwitch = 30;
constexpr int XLimitPlus = 40;
constexpr int YHomeSwitch = 31;
constexpr int YSlaveHomeSwitch = 33;

// X, Y, Z on [0, 100]; X homes towards minus (mode 1) onto a switch 20 mm
// below where the machine was switched on; Y and Z only get their positions.
class RealMachineHomingTest : public ::testing::Test {
protected:
    RealMachineHomingTest()
    {
        StreamingMachine::Configure(m_context, 0, 100, false, false);
        EditAxes([](AxisParameters& p) {
            for (int c = 0; c < 3; ++c) {
                AxisParams& a = p.Axis[c];
                a.HomeSwitchMode = c == 0 ? 1 : 0;
                a.HomePosition = c == 1 ? 40 : 0;
                a.RefVelocity = 20;
                a.RefTolerance = 2;
                a.RefOffset = 1;
                a.RefInching = 0; // 2 mm/s
            }
        });
    }
    void EditAxes(const std::function<void(AxisParameters&)>& edit) { m_context.Settings().EditAxisParameters(edit); }

    // The machine, with X's home switch at physical −20 mm when present.
    std::unique_ptr<Rig> MakeRig(bool switchPresent = true)
    {
        auto rig = std::make_unique<Rig>();
        Rig* r = rig.get();
        rig->io.switches = [r, switchPresent](int signal) {
            return signal == XHomeSwitch && switchPresent &&
                   r->m_module.GetPhysicalCounts()[0] <= -20 * HomingCountsPerMm;
        };
        return rig;
    }
    // Y driven by configured axes 1 (master) and 3 (slave), homing towards minus.
    void UseGantryOnY()
    {
        m_context.Settings().EditAxisMapping([](AxisMapping& m) {
            const int names[AxisMapping::NumSlots] = {1, 2, 3, 2, 0, 0, 0, 0, 0};
            m.Assign(names, 0, *TheAxisParameters());
        });
        EditAxes([](AxisParameters& p) {
            p.Axis[0].HomeSwitchMode = 0;
            p.Axis[1].HomeSwitchMode = 1;
            p.Axis[1].SlaveOffset = 0.5;
        });
    }
    // The gantry's switches at physical positions of their own side (mm);
    // track, when given, gets the sides' physical counts at every look.
    static std::unique_ptr<Rig> MakeGantryRig(double masterSwitch, double slaveSwitch,
                                              std::vector<std::pair<int32_t, int32_t>>* track = nullptr)
    {
        auto rig = std::make_unique<Rig>();
        Rig* r = rig.get();
        rig->io.switches = [r, masterSwitch, slaveSwitch, track](int signal) {
            const auto at = r->m_module.GetPhysicalCounts();
            if (track != nullptr)
                track->emplace_back(at[1], at[3]);
            return (signal == YHomeSwitch && at[1] <= masterSwitch * HomingCountsPerMm) ||
                   (signal == YSlaveHomeSwitch && at[3] <= slaveSwitch * HomingCountsPerMm);
        };
        return rig;
    }
    static void Home(Rig& rig, int mask)
    {
        rig.machine.Home(mask);
        AwaitIdle(rig);
    }
    static void AwaitIdle(Rig& rig)
    {
        while (rig.machine.IsBusy())
            std::this_thread::yield();
        rig.machine.SyncChain();
    }
    // X's actual travel 1 % longer than its nominal one, for as long as it lives.
    struct PitchTableOnX {
        PitchTableOnX()
        {
            SpindleMapping& map = SpindleMapping::Get(0);
            map.Clear();
            map.AddPoint(SpindlePoint(0, 0, 0));
            map.AddPoint(SpindlePoint(100, 101, 101));
            map.EnableMapping(true);
        }
        ~PitchTableOnX() { SpindleMapping::Get(0).Clear(); }
        PitchTableOnX(const PitchTableOnX&) = delete;
        PitchTableOnX& operator=(const PitchTableOnX&) = delete;
    };
    // Work offset 2 (X 5) with a tool offset of X 3.
    void UseOffsets(Rig& rig)
    {
        EditAxes([](AxisParameters& p) { p.WorkOffset[1][0] = 5; });
        rig.state.SetCurrOffsetFromFile(2);
        rig.state.SetToolOffset(XyzVector(3, 0, 0), 2);
        rig.state.EnableToolOffset(true);
    }
    static bool Has(const std::vector<std::string>& list, const std::string& item)
    {
        return std::find(list.begin(), list.end(), item) != list.end();
    }

    AppContext m_context;
};

} // namespace

TEST_F(RealMachineHomingTest, HomesXOntoItsSwitchThenLoadsTheHomePositions)
{
    auto rig = MakeRig();
    Home(*rig, 7);
    // Released the switch within one poll of inching, then 1 mm of offset.
    const int32_t physical = rig->m_module.GetPhysicalCounts()[0];
    EXPECT_GE(physical, -19 * HomingCountsPerMm);
    EXPECT_LE(physical, -19 * HomingCountsPerMm + 300);
    EXPECT_EQ(rig->machine.GetHomedMask(), 7);
    AxisVector at;
    rig->machine.GetActualPosition(at);
    EXPECT_NEAR(at[0], 0.0, 1e-9);
    EXPECT_NEAR(at[1], 40.0, 1e-9);
    const auto commands = rig->m_module.GetCommands();
    EXPECT_TRUE(Has(commands, "AxisPosition 0 0"));
    EXPECT_TRUE(Has(commands, "AxisPosition 1 40000"));
    EXPECT_TRUE(rig->state.GetModeBit(MsbAllHomed));
    const auto switched = rig->io.Take();
    EXPECT_EQ(switched.back(), "+27");
    // The approach on the switch, the release of the switch, the offset against
    // the other limit; the standard condition last.
    const auto arms = rig->io.Arms();
    ASSERT_GE(arms.size(), 4u);
    EXPECT_EQ(arms[0], " 30 on 20 on");
    EXPECT_EQ(arms.back(), "standard");
    EXPECT_TRUE(Has(arms, " 30 off"));
    EXPECT_TRUE(Has(arms, " 40 on"));

    // The machine moves on in the homed frame.
    rig->Line(10);
    EXPECT_EQ(rig->X(), 10 * HomingCountsPerMm);
}

// With the display in inch the homing offset of X is printed in inch, that
// of a rotary A (homed alike) in degrees.
TEST_F(RealMachineHomingTest, TheHomingOffsetIsPrintedInTheDisplaysUnit)
{
    m_context.Settings().EditAxisMapping([](AxisMapping& m) {
        const int names[AxisMapping::NumSlots] = {1, 2, 3, 4, 0, 0, 0, 0, 0};
        m.Assign(names, 0, *TheAxisParameters());
    });
    EditAxes([](AxisParameters& p) { p.Axis[3] = p.Axis[0]; });
    m_context.Settings().EditGeneralSettings([](GeneralSettings& g) { g.DisplayInch = true; });
    MessageListStore& messages = m_context.Messages();
    Rig rig;
    rig.io.switches = [&rig](int signal) {
        const auto at = rig.m_module.GetPhysicalCounts();
        return (signal == XHomeSwitch && at[0] <= -20 * HomingCountsPerMm) ||
               (signal == XHomeSwitch + 3 && at[3] <= -20 * HomingCountsPerMm);
    };
    Home(rig, 1 | 8);
    ASSERT_EQ(rig.machine.GetHomedMask(), 1 | 8);
    std::vector<double> offsets;
    const std::string prefix = "Homing offset = ";
    for (int k = 0; k < messages.Count(); ++k)
        if (messages.ItemText(k).rfind(prefix, 0) == 0)
            offsets.push_back(std::stod(messages.ItemText(k).substr(prefix.size())));
    ASSERT_EQ(offsets.size(), 2u) << "X, then A";
    EXPECT_GT(std::fabs(offsets[0]), 0.001);
    EXPECT_NEAR(offsets[1], offsets[0] * 25.4, 0.0001) << "A in degrees beside X in inch";
}

TEST_F(RealMachineHomingTest, ADoorOpenedDuringTheRunBreaksIt)
{
    // Door mode 3 lets slow jogs through an open door, never a homing run.
    for (int doorMode : {2, 3}) {
        SCOPED_TRACE(doorMode);
        m_context.Settings().EditGeneralSettings([&](GeneralSettings& g) {
            g.SafetyDoorMode = doorMode;
            g.ReducedSpeed = 1200;
        });
        auto rig = MakeRig();
        Rig* r = rig.get();
        const auto homeSwitch = rig->io.switches;
        // The door opens 5 mm into the approach, well before the switch.
        rig->io.switches = [r, homeSwitch](int signal) {
            return homeSwitch(signal) ||
                   (signal == SafetyPlc::DoorInput1 && r->m_module.GetPhysicalCounts()[0] <= -5 * HomingCountsPerMm);
        };
        Home(*rig, 7);
        const int32_t physical = rig->m_module.GetPhysicalCounts()[0];
        EXPECT_LE(physical, -5 * HomingCountsPerMm);
        EXPECT_GT(physical, -15 * HomingCountsPerMm) << "stopped soon after the door opened";
        EXPECT_FALSE(rig->state.GetModeBit(MsbAllHomed));
        EXPECT_EQ(rig->machine.GetHomedMask() & 1, 0);
    }
}

TEST_F(RealMachineHomingTest, SetOnlyFromTheProgramLoadsEveryPositionWithoutMoving)
{
    auto rig = MakeRig();
    rig->Run([](FrontEnd& f) {
        StateCmd g74('G', 74);
        g74.arg = 7;
        g74.flag = true;
        f.AddCmd(g74);
    });
    EXPECT_EQ(rig->runner.errorCode.load(), 0);
    EXPECT_EQ(rig->machine.GetHomedMask(), 7);
    EXPECT_EQ(rig->m_module.GetPhysicalCounts()[0], 0);
    EXPECT_TRUE(rig->m_module.GetSent().empty());
    EXPECT_TRUE(rig->state.GetModeBit(MsbAllHomed));
}

TEST_F(RealMachineHomingTest, MaskOfAllSkipsExcludedChannelsButSetsTheirPosition)
{
    EditAxes([](AxisParameters& p) { p.Axis[0].HomeExclude = true; });
    auto rig = MakeRig();
    Home(*rig, -1);
    EXPECT_EQ(rig->m_module.GetPhysicalCounts()[0], 0);
    EXPECT_EQ(rig->machine.GetHomedMask(), 7);
    EXPECT_TRUE(rig->m_module.GetSent().empty());
}

TEST_F(RealMachineHomingTest, FailuresEndTheRunWithTheLimitsArmedAgain)
{
    struct Case {
        const char* name;
        int mode;
        bool switchPresent;
        int doorMode;
        bool moves;
    };
    const Case cases[] = {
        {"switch never reached", 1, false, 0, true},
        {"homing mode out of range", 5, true, 0, false},
        {"door open", 1, true, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditAxes([&](AxisParameters& p) { p.Axis[0].HomeSwitchMode = c.mode; });
        m_context.Settings().EditGeneralSettings([&](GeneralSettings& g) { g.SafetyDoorMode = c.doorMode; });
        auto rig = MakeRig(c.switchPresent);
        rig->io.inputs[58] = c.doorMode != 0;
        Home(*rig, 7);
        EXPECT_EQ(rig->machine.GetHomedMask() & 1, 0);
        EXPECT_FALSE(rig->state.GetModeBit(MsbAllHomed));
        EXPECT_FALSE(Has(rig->io.Take(), "+27"));
        EXPECT_EQ(rig->m_module.GetPhysicalCounts()[0] != 0, c.moves);
        const auto arms = rig->io.Arms();
        ASSERT_FALSE(arms.empty());
        EXPECT_EQ(arms.back(), "standard");
    }
}

TEST_F(RealMachineHomingTest, AGantryOnOneSwitchIsHomedInOnePassWithBothCountersLoaded)
{
    UseGantryOnY();
    auto rig = std::make_unique<Rig>();
    Rig* r = rig.get();
    rig->io.switches = [r](int signal) {
        return (signal == YHomeSwitch || signal == YSlaveHomeSwitch) &&
               r->m_module.GetPhysicalCounts()[1] <= -20 * HomingCountsPerMm;
    };
    rig->io.sharedPins.insert({YHomeSwitch, YSlaveHomeSwitch});
    Home(*rig, 2);
    const auto physical = rig->m_module.GetPhysicalCounts();
    const auto commands = rig->m_module.GetCommands();
    EXPECT_EQ(rig->machine.GetHomedMask(), 2);
    EXPECT_GE(physical[1], -19 * HomingCountsPerMm);
    EXPECT_LE(physical[1], -19 * HomingCountsPerMm + 300);
    EXPECT_EQ(physical[3], physical[1]) << "one switch: no slave offset";
    EXPECT_TRUE(Has(commands, "AxisPosition 1 0"));
    EXPECT_TRUE(Has(commands, "AxisPosition 3 0"));
}

TEST_F(RealMachineHomingTest, AGantryWithTwoSwitchesEndsEachSideAtItsOwnOffsetFromItsSwitch)
{
    struct Case {
        const char* name;
        bool squaring;
        double masterSwitch; // physical mm
        double slaveSwitch;
    };
    const Case cases[] = {
        {"slave first, squared", true, -21, -20},
        {"master first, squared", true, -20, -21},
        {"slave first, not squared", false, -21, -20},
        {"master first, not squared", false, -20, -21},
        {"skew beyond the tolerance, squared", true, -20, -23},
        {"switches level", true, -20, -20},
    };
    UseGantryOnY();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditAxes([&](AxisParameters& p) { p.GantryHomeMode = c.squaring; });
        auto rig = MakeGantryRig(c.masterSwitch, c.slaveSwitch);
        Home(*rig, 2);
        ASSERT_EQ(rig->machine.GetHomedMask(), 2);
        // Each side released its own switch by inching (at most a few counts a
        // poll), then stands off it by its own offset: RefOffset 1, SlaveOffset 0.5.
        const auto physical = rig->m_module.GetPhysicalCounts();
        EXPECT_GE(physical[1], (c.masterSwitch + 1.0) * HomingCountsPerMm);
        EXPECT_LE(physical[1], (c.masterSwitch + 1.0) * HomingCountsPerMm + 100);
        EXPECT_GE(physical[3], (c.slaveSwitch + 0.5) * HomingCountsPerMm);
        EXPECT_LE(physical[3], (c.slaveSwitch + 0.5) * HomingCountsPerMm + 100);
        const auto commands = rig->m_module.GetCommands();
        EXPECT_TRUE(Has(commands, "AxisPosition 1 0"));
        EXPECT_TRUE(Has(commands, "AxisPosition 3 0"));
        AxisVector at;
        rig->machine.GetActualPosition(at);
        EXPECT_NEAR(at[1], 0.0, 1e-9);

        // Both sides move on together from their loaded counters: no jump.
        const size_t before = rig->m_module.GetSent().size();
        rig->Run([](FrontEnd& f) { f.AddLine(RigPoint(0, 10), 50, false, nullptr, false); });
        const auto sent = rig->m_module.GetSent();
        ASSERT_GT(sent.size(), before);
        for (size_t i = before; i < sent.size(); ++i)
            ASSERT_EQ(sent[i].counts[1], sent[i].counts[3]) << i;
        EXPECT_EQ(rig->m_module.GetCounts()[1], 10 * HomingCountsPerMm);
        EXPECT_EQ(rig->m_module.GetCounts()[3], 10 * HomingCountsPerMm);
    }
}

TEST_F(RealMachineHomingTest, SquaringHoldsTheSideOnItsSwitchWhileTheOtherCatchesUpWithinTheTolerance)
{
    struct Case {
        const char* name;
        double masterSwitch;
        double slaveSwitch;
        int heldAxis;
        double movedTo; // the other side gets here at least: its switch or the tolerance
    };
    const Case cases[] = {
        {"slave waits for the master", -21, -20, 3, -21},
        {"master waits for the slave", -20, -21, 1, -21},
        {"the tolerance ends the wait", -20, -23, 1, -22},
    };
    UseGantryOnY();
    EditAxes([](AxisParameters& p) { p.GantryHomeMode = true; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<int32_t, int32_t>> track;
        auto rig = MakeGantryRig(c.masterSwitch, c.slaveSwitch, &track);
        Home(*rig, 2);
        ASSERT_EQ(rig->machine.GetHomedMask(), 2);
        // Both sides move as one until the first reaches its switch; then it
        // stands there while the other goes on to its own switch.
        const auto side = [](const std::pair<int32_t, int32_t>& at, int axis) {
            return axis == 1 ? at.first : at.second;
        };
        const int moving = c.heldAxis == 1 ? 3 : 1;
        size_t i = 0;
        while (i < track.size() && track[i].first == track[i].second)
            ++i;
        ASSERT_LT(i, track.size());
        const int32_t held = side(track[i], c.heldAxis);
        EXPECT_LE(held, -20 * HomingCountsPerMm);
        EXPECT_GE(held, -20 * HomingCountsPerMm - 200);
        int32_t farthest = 0;
        for (; i < track.size() && side(track[i], c.heldAxis) == held; ++i)
            farthest = std::min(farthest, side(track[i], moving));
        // The rig's switch stops the move at the next poll, so the other side
        // may pass its switch; never the tolerance.
        EXPECT_LE(farthest, c.movedTo * HomingCountsPerMm);
        EXPECT_GE(farthest, held - 2 * HomingCountsPerMm) << "no further than RefTolerance";
    }
}

TEST_F(RealMachineHomingTest, AReportedMaskOfEveryUsedChannelSetsTheHomedState)
{
    auto rig = MakeRig();
    rig->machine.SetHomedMask(3); // Z missing
    EXPECT_FALSE(rig->state.GetModeBit(MsbAllHomed));
    EXPECT_FALSE(Has(rig->io.Take(), "+27"));
    rig->machine.SetHomedMask(7);
    EXPECT_EQ(rig->machine.GetHomedMask(), 7);
    EXPECT_TRUE(rig->state.GetModeBit(MsbAllHomed));
    EXPECT_EQ(rig->io.Take(), (std::vector<std::string>{"+27"}));

    // From a homing macro, on the worker.
    rig->state.SetModeBit(MsbAllHomed, false);
    rig->Run([&rig](FrontEnd&) { rig->machine.SetHomedMask(7); });
    EXPECT_TRUE(rig->state.GetModeBit(MsbAllHomed));
    EXPECT_EQ(rig->io.Take(), (std::vector<std::string>{"+27"}));
}

TEST_F(RealMachineHomingTest, HomingOrderFourTakesXAndYToTheirSwitchesTogetherFirst)
{
    EditAxes([](AxisParameters& p) {
        p.HomingOrder = 4;
        p.Axis[1].HomeSwitchMode = 1;
    });
    auto rig = std::make_unique<Rig>();
    Rig* r = rig.get();
    // X's switch 20 mm below the start, Y's 30 mm.
    rig->io.switches = [r](int signal) {
        const auto at = r->m_module.GetPhysicalCounts();
        return (signal == XHomeSwitch && at[0] <= -20 * HomingCountsPerMm) ||
               (signal == YHomeSwitch && at[1] <= -30 * HomingCountsPerMm);
    };
    Home(*rig, 3);
    EXPECT_EQ(rig->machine.GetHomedMask(), 3);
    const auto arms = rig->io.Arms();
    ASSERT_FALSE(arms.empty());
    EXPECT_EQ(arms[0], " 30 on 31 on 20 on 21 on") << "both switches, both approach limits";
    // The first move runs diagonally, both axes at once.
    const auto sent = rig->m_module.GetSent();
    ASSERT_GE(sent.size(), 10u);
    for (size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(sent[i].counts[0], sent[i].counts[1]) << i;
        EXPECT_LT(sent[i].counts[0], 0) << i;
    }
    // Each then homed on its own switch: released, 1 mm offset, home position loaded.
    const auto physical = rig->m_module.GetPhysicalCounts();
    EXPECT_NEAR(physical[0], -19 * HomingCountsPerMm, 300);
    EXPECT_NEAR(physical[1], -29 * HomingCountsPerMm, 300);
    AxisVector at;
    rig->machine.GetActualPosition(at);
    EXPECT_NEAR(at[0], 0.0, 1e-9);
    EXPECT_NEAR(at[1], 0.0, 1e-9) << "mode 1 homes to the minimum";

    // Any other order homes one axis after the other.
    EditAxes([](AxisParameters& p) { p.HomingOrder = 0; });
    auto single = MakeRig();
    Home(*single, 3);
    const auto first = single->m_module.GetSent();
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first[0].counts[1], 0);
}

TEST_F(RealMachineHomingTest, PitchTableAndOffsetsAreOffWhileHomingAndTheTableReadsTheLoadedCounts)
{
    EditAxes([](AxisParameters& p) {
        p.Axis[0].HomeSwitchMode = 3;
        p.Axis[0].HomePosition = 50;
        p.Axis[0].RefOffset = 10;
    });
    int32_t plainPhysical = 0;
    {
        auto rig = MakeRig();
        Home(*rig, 1);
        plainPhysical = rig->m_module.GetPhysicalCounts()[0];
    }
    const PitchTableOnX table;
    auto rig = MakeRig();
    UseOffsets(*rig);
    Home(*rig, 1);

    // The switch and the offset are found in raw counts, as without a table.
    EXPECT_EQ(rig->m_module.GetPhysicalCounts()[0], plainPhysical);
    EXPECT_TRUE(Has(rig->m_module.GetCommands(), "AxisPosition 0 50000"));
    EXPECT_EQ(rig->machine.GetHomedMask() & 1, 1);
    // Afterwards the table is on again and reads the loaded counts; the work
    // offset is back and brings its tool offset along.
    AxisVector at;
    rig->machine.GetActualPosition(at);
    EXPECT_NEAR(at[0], 50.5 + 3, 1e-6);
    EXPECT_EQ(rig->state.GetCurrTransNum(), 2);
    EXPECT_TRUE(rig->state.IsToolOffsetOn());
}

// Whatever ends a homing run early, the machine is left as before it: the
// pitch table on, the work offset with its tool offset back, the limits armed,
// and the next line ends on the counts it would have without the homing.
TEST_F(RealMachineHomingTest, AFailedRunRestoresThePitchTableTheOffsetsAndTheLimits)
{
    enum class Fault { NoSwitch, SwitchStuck, Estop, OperatorStop, OtherLimit };
    struct Case {
        const char* name;
        Fault fault;
    };
    const Case cases[] = {
        {"switch never reached", Fault::NoSwitch},
        {"switch never released", Fault::SwitchStuck},
        {"emergency stop on the way", Fault::Estop},
        {"operator's stop on the way", Fault::OperatorStop},
        {"other limit during the offset move", Fault::OtherLimit},
    };
    const PitchTableOnX table;
    int32_t expected = 0;
    {
        auto reference = MakeRig();
        UseOffsets(*reference);
        reference->Line(10);
        ASSERT_EQ(reference->runner.errorCode.load(), 0);
        expected = reference->X();
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto rig = std::make_unique<Rig>();
        Rig* r = rig.get();
        UseOffsets(*rig);
        std::atomic<bool> reached{false}, repaired{false};
        const auto x = [r] { return r->m_module.GetPhysicalCounts()[0]; };
        rig->io.switches = [&, x](int signal) {
            if (repaired)
                return false;
            if (signal == XHomeSwitch) {
                const bool on =
                    c.fault == Fault::SwitchStuck || (c.fault != Fault::NoSwitch && x() <= -20 * HomingCountsPerMm);
                reached = reached || on;
                return on;
            }
            // Half way through the offset move off the switch.
            return signal == XLimitPlus && c.fault == Fault::OtherLimit && reached && x() >= -19500;
        };
        // The operator's stop is a command the worker answers while it waits:
        // the worker is held until the command is there.
        Gate gate;
        bool held = false;
        rig->clock.hook = [&, r, x](int) {
            if (x() > -10 * HomingCountsPerMm)
                return;
            if (c.fault == Fault::Estop)
                r->io.inputs[SafetyPlc::EstopInput] = true;
            if (c.fault == Fault::OperatorStop && !held) {
                held = true;
                gate.Hold();
            }
        };
        if (c.fault == Fault::OperatorStop) {
            rig->machine.Home(1);
            StopWhileHeld(rig->machine, gate);
            AwaitIdle(*rig);
        } else {
            Home(*rig, 1);
        }
        rig->clock.hook = nullptr;

        EXPECT_EQ(rig->machine.GetHomedMask() & 1, 0);
        EXPECT_FALSE(rig->state.GetModeBit(MsbAllHomed));
        EXPECT_NE(x(), 0) << "the run had started";
        const auto arms = rig->io.Arms();
        ASSERT_FALSE(arms.empty());
        EXPECT_EQ(arms.back(), "standard");
        EXPECT_EQ(rig->state.GetCurrTransNum(), 2);
        EXPECT_TRUE(rig->state.IsToolOffsetOn());

        rig->io.inputs[SafetyPlc::EstopInput] = false;
        repaired = true;
        rig->Ticks(3);
        rig->Line(10);
        EXPECT_EQ(rig->runner.errorCode.load(), 0);
        EXPECT_EQ(rig->X(), expected) << "through the table and both offsets";
    }
}

// A stop while one side of a gantry moves alone (squaring it, or the rest of
// its offset) leaves the two sides coupled again as they stand: a following
// line moves both alike, and the pitch table and offsets are back.
TEST_F(RealMachineHomingTest, AGantryStoppedWhileOneSideMovesAloneIsCoupledAgain)
{
    enum class Fault { Estop, OperatorStop };
    struct Case {
        const char* name;
        bool squaring; // else the sides part only in the offset move
        Fault fault;
    };
    const Case cases[] = {
        {"emergency stop while squaring", true, Fault::Estop},
        {"operator's stop while squaring", true, Fault::OperatorStop},
        {"emergency stop in the offset move", false, Fault::Estop},
        {"operator's stop in the offset move", false, Fault::OperatorStop},
    };
    UseGantryOnY();
    const PitchTableOnX table;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditAxes([&](AxisParameters& p) {
            p.GantryHomeMode = c.squaring;
            p.Axis[1].SlaveOffset = 10; // one side goes on alone for 9 mm
        });
        // The master's switch 1 mm beyond the slave's.
        auto rig = MakeGantryRig(-21, -20);
        Rig* r = rig.get();
        UseOffsets(*rig);
        Gate gate;
        bool held = false;
        rig->clock.hook = [&, r](int) {
            const auto at = r->m_module.GetPhysicalCounts();
            if (at[1] == at[3] || held)
                return;
            held = true;
            if (c.fault == Fault::Estop)
                r->io.inputs[SafetyPlc::EstopInput] = true;
            else
                gate.Hold();
        };
        rig->machine.Home(2);
        if (c.fault == Fault::OperatorStop)
            StopWhileHeld(rig->machine, gate);
        AwaitIdle(*rig);
        rig->clock.hook = nullptr;

        ASSERT_TRUE(held) << "the sides had parted";
        EXPECT_EQ(rig->machine.GetHomedMask() & 2, 0);
        EXPECT_EQ(rig->io.Arms().back(), "standard");
        EXPECT_EQ(rig->state.GetCurrTransNum(), 2);
        EXPECT_TRUE(rig->state.IsToolOffsetOn());

        rig->io.inputs[SafetyPlc::EstopInput] = false;
        rig->Ticks(3);
        const auto before = rig->m_module.GetPhysicalCounts();
        ASSERT_NE(before[1], before[3]);
        rig->Run([](FrontEnd& f) { f.AddLine(RigPoint(0, 10), 50, false, nullptr, false); });
        EXPECT_EQ(rig->runner.errorCode.load(), 0);
        const auto after = rig->m_module.GetPhysicalCounts();
        EXPECT_NE(after[1], before[1]);
        EXPECT_EQ(after[1] - before[1], after[3] - before[3]) << "both sides moved alike";
    }
}

// Half of 0.2 mm backlash, homing ending in the plus direction: the counter
// stands 100 counts on, so the read-back is the home position and the next
// move starts without a jump.
TEST_F(RealMachineHomingTest, TheLoadedCounterCarriesTheBacklashOffsetOfTheLastDirection)
{
    EditAxes([](AxisParameters& p) {
        p.BacklashEna = 1;
        p.Axis[0].Backlash = 0.2;
    });
    auto rig = MakeRig();
    Home(*rig, 1);
    EXPECT_TRUE(Has(rig->m_module.GetCommands(), "AxisPosition 0 100"));
    AxisVector at;
    rig->machine.GetActualPosition(at);
    EXPECT_NEAR(at[0], 0.0, 1e-9);

    // The line moves the axis its 10 mm, not the offset more.
    const int32_t homed = rig->m_module.GetPhysicalCounts()[0];
    rig->Line(10);
    EXPECT_EQ(rig->m_module.GetPhysicalCounts()[0] - homed, 10 * HomingCountsPerMm);
    EXPECT_EQ(rig->X(), 10 * HomingCountsPerMm + 100);
}
