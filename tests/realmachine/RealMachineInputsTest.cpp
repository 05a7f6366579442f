/*
 * Checks what the machine reports for its inputs: the arc-ok signal, the arc voltage and the
 * analogue values. Each test edits the general settings in the fixture's context where it needs
 * to, then builds a rig and feeds it values through the simulated module or the mapped I/O. Arc
 * readings go in as a position of axis index 5 and need a tick before they are checked.
 */
#include "realmachine/RealMachine.h"

#include "app/AppContext.h"
#include "foundation/FakeClock.h"
#include "parameters/GeneralSettings.h"
#include "parameters/MachineKinds.h"
#include "parameters/SettingsStore.h"
#include "realmachine/MachineRig.h"
#include "realmachine/StreamingMachine.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

class RealMachineInputsTest : public ::testing::Test {
protected:
    void SetUp() override { StreamingMachine::Configure(m_context, -1000, 1000, false, false); }
    void Settings(const std::function<void(GeneralSettings&)>& edit) { m_context.Settings().EditGeneralSettings(edit); }

    FakeClock m_appClock;
    // Must stay declared after the clock: members are initialised in declaration order, and this
    // one is constructed from it.
    AppContext m_context{m_appClock};
};

// The controller's sixth status value is the arc voltage in 1/409.5 of the divider.
void ReadArc(Rig& rig, int32_t reading)
{
    // A failed assertion here returns from this helper only, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to end the test as well.
    ASSERT_TRUE(rig.m_module.SetAxisPosition(5, reading));
    rig.Ticks(1);
}

TEST_F(RealMachineInputsTest, ArcOkWithoutAPinReadsTheArcVoltageWindow)
{
    struct Case {
        const char* what;
        int machineType;
        bool useLimits;
        bool unwired;
        int32_t reading;
        bool mapped; // what the input reads as mapped
        bool expected;
    };
    // Divider 50: 819 is 100.0 V, 1228 is 149.94 V, 1229 is 150.06 V.
    const Case cases[] = {
        {"below the window", MachineKinds::PlasmaCutter, true, true, 818, true, false},
        {"at its lower end", MachineKinds::PlasmaCutter, true, true, 819, false, true},
        {"inside", MachineKinds::PlasmaCutter, true, true, 1228, false, true},
        {"above", MachineKinds::PlasmaCutter, true, true, 1229, true, false},
        {"no arc at all", MachineKinds::PlasmaCutter, true, true, 0, true, false},
        {"window not asked for", MachineKinds::PlasmaCutter, false, true, 1000, false, false},
        {"window not asked for, input inverted", MachineKinds::PlasmaCutter, false, true, 0, true, true},
        {"a wired input wins", MachineKinds::PlasmaCutter, true, false, 1000, false, false},
        {"not a plasma machine", 0, true, true, 1000, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Settings([&c](GeneralSettings& g) {
            g.MachineType = c.machineType;
            g.ThcUseLimits = c.useLimits;
            g.ThcDivider = 50;
            g.ThcMinVolt = 100;
            g.ThcMaxVolt = 150;
        });
        // A new rig for each case keeps the reading, the unwired mark and the mapped value of one
        // case out of the next.
        Rig rig;
        if (c.unwired)
            rig.io.unwired.insert(RealMachine::ArcOkInput);
        // In the five window cases the mapped value is the opposite of the expected one, so they
        // pass only if the voltage decides: 818 gives 99.88 V, below 100, and must read false
        // although the mapping says true.
        rig.io.inputs[RealMachine::ArcOkInput] = c.mapped;
        ASSERT_NO_FATAL_FAILURE(ReadArc(rig, c.reading));
        EXPECT_EQ(rig.machine.GetInput(RealMachine::ArcOkInput), c.expected);
    }
}

TEST_F(RealMachineInputsTest, TheArcVoltageFollowsTheReadBackOnAPlasmaMachineOnly)
{
    Settings([](GeneralSettings& g) {
        g.MachineType = MachineKinds::PlasmaCutter;
        g.ThcDivider = 50;
    });
    {
        Rig rig;
        EXPECT_EQ(rig.machine.GetArcVoltage(), 0.0);
        ASSERT_NO_FATAL_FAILURE(ReadArc(rig, 2048));
        // 2048 * 50 / 409.5 is about 250.06 V; the second reading, half as large, shows that the
        // value is not kept from the first.
        EXPECT_DOUBLE_EQ(rig.machine.GetArcVoltage(), 2048 * 50 / 409.5);
        ASSERT_NO_FATAL_FAILURE(ReadArc(rig, 1024));
        EXPECT_DOUBLE_EQ(rig.machine.GetArcVoltage(), 1024 * 50 / 409.5);
    }
    Settings([](GeneralSettings& g) { g.MachineType = 0; });
    Rig rig;
    // The same reading that gave about 250 V above.
    ASSERT_NO_FATAL_FAILURE(ReadArc(rig, 2048));
    EXPECT_EQ(rig.machine.GetArcVoltage(), 0.0) << "the sixth value is an axis here";
}

TEST_F(RealMachineInputsTest, AnalogueInputsComeFromTheMapping)
{
    Rig rig;
    rig.io.analog[80] = 42.5;
    EXPECT_EQ(rig.machine.GetAnalogInput(80), 42.5);
    // Channel 81 was never set, so a value here would mean that channels are mixed up.
    EXPECT_EQ(rig.machine.GetAnalogInput(81), 0.0);
}

} // namespace
