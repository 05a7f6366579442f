// The real machine against the emulator's machine model: switches at axis
// positions, a probe, the emergency stop, the door and the safety circuit's
// loops, across a veth pair.

#include "EmulatedMachine.h"

#include "foundation/Error_t.h"
#include "interpreter/MachineStateBit.h"
#include "motion/JogRequest.h"
#include "parameters/AxisMapping.h"
#include "parameters/AxisParameters.h"
#include "parameters/GeneralSettings.h"
#include "parameters/SettingsStore.h"
#include "realmachine/SafetyCircuitTest.h"
#include "support/MemorySink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using MachineModelNet = EmulatedMachine;

// Controller pins (and the signals on them) of these tests.
constexpr int HomeXPin = 10, HomeYPin = 11, HomeZPin = 12;
constexpr int ProbePin = 13, EstopPin = 15, DoorPin = 30, Loop1Pin = 31, Loop2Pin = 32;
constexpr int ServoEnablePin = 1, HomedPin = 14, Loop1OutPin = 16, Loop2OutPin = 17;
constexpr int ProbeInput = 15;
constexpr int DoorInput = 58;
constexpr int HomeSwitchInput = 30;
constexpr long long Far = -2000000000; // counts no axis reaches

std::string Switch(int bit, int axis, long long low, long long high, int hysteresis)
{
    return "switch " + std::to_string(bit) + " " + std::to_string(axis) + " " + std::to_string(low) + " " +
           std::to_string(high) + " " + std::to_string(hysteresis);
}

} // namespace

TEST_F(MachineModelNet, HomingFindsEachSwitchAndLoadsTheHomePosition)
{
    m_context.Settings().EditAxisParameters([](AxisParameters& p) {
        for (int c = 0; c < 3; ++c) {
            AxisParams& a = p.Axis[c];
            a.RefVelocity = 20;
            a.RefInching = 2;
            a.RefTolerance = 1;
            a.RefOffset = 0.5;
        }
        p.Axis[0].HomeSwitchMode = 3; // towards minus, to its home position
        p.Axis[0].HomePosition = -2;
        p.Axis[1].HomeSwitchMode = 1; // towards minus, to the minimum
        p.Axis[2].HomeSwitchMode = 2; // towards plus, to the maximum
    });
    const int bits[3] = {WireInput(HomeSwitchInput, HomeXPin), WireInput(HomeSwitchInput + 1, HomeYPin),
                         WireInput(HomeSwitchInput + 2, HomeZPin)};
    const int homedBit = WireOutput(RealMachine::HomedOutput, HomedPin);
    // The switches close 8 mm below X, 12 mm below Y and 6 mm above Z, and
    // open again 0.3 mm further back.
    Emulator(Switch(bits[0], 0, Far, -8000, 300));
    Emulator(Switch(bits[1], 1, Far, -12000, 300));
    Emulator(Switch(bits[2], 2, 6000, -Far, 300));
    Open();

    Machine().Home(-1);
    WaitForEnd();

    const std::array<int32_t, 6> home = {-2000, -1000000, 1000000, 0, 0, 0};
    EXPECT_EQ(ModuleCounts(), home) << "each counter loaded with its home position";
    const AxisVector at = Machine().GetActualPosition();
    EXPECT_NEAR(at[0], -2.0, 1e-9);
    EXPECT_NEAR(at[1], -1000.0, 1e-9);
    EXPECT_NEAR(at[2], 1000.0, 1e-9);
    EXPECT_EQ(Machine().GetHomedMask(), 7);
    EXPECT_TRUE(m_state.GetModeBit(MsbAllHomed));
    EXPECT_TRUE(ControllerOutputs() >> homedBit & 1u) << "output 27 on at the module";

    // Each approach stopped at its switch: at 20 mm/s the axis travels 100
    // counts a tick, and from the tick it met the switch the module ramps
    // down over v² / 2a, 200 counts at 1000 mm/s².
    const int32_t past = 100 + 200 + 1;
    const std::vector<emulated::Target> targets = Targets();
    ASSERT_FALSE(targets.empty());
    const auto extreme = [&](size_t axis, bool lowest) {
        int32_t v = 0;
        for (const emulated::Target& t : targets)
            if (std::abs(t.counts[axis]) < 100000) // before its counter was loaded
                v = lowest ? std::min(v, t.counts[axis]) : std::max(v, t.counts[axis]);
        return v;
    };
    EXPECT_LE(extreme(0, true), -8000);
    EXPECT_GE(extreme(0, true), -8000 - past);
    EXPECT_LE(extreme(1, true), -12000);
    EXPECT_GE(extreme(1, true), -12000 - past);
    EXPECT_GE(extreme(2, false), 6000);
    EXPECT_LE(extreme(2, false), 6000 + past);
}

// The machine waits in real time: the module must clear its queue while the
// safety logic waits for that.
class MachineModelNetRealTime : public MachineModelNet {
protected:
    Clock& MachineClock() override { return Clock::System(); }
};

// Home switch and both limits of X on one input, the machine parked on it:
// the move off the switch must not stop on the limits that input also
// carries, and X homes.
TEST_F(MachineModelNetRealTime, HomingStartsOnASwitchThatSharesItsInputWithBothLimits)
{
    m_context.Settings().EditAxisParameters([](AxisParameters& p) {
        AxisParams& a = p.Axis[0];
        a.RefVelocity = 20;
        a.RefInching = 2;
        a.RefTolerance = 1;
        a.RefOffset = 0.5;
        a.HomeSwitchMode = 3; // towards minus, to its home position
        a.HomePosition = -2;
    });
    const int bit = WireInput(HomeSwitchInput, HomeXPin);
    ASSERT_TRUE(m_map.AssignInputPin(RealMachine::LimitMinusInput, HomeXPin, false, ""));
    ASSERT_TRUE(m_map.AssignInputPin(RealMachine::LimitPlusInput, HomeXPin, false, ""));
    // Closed from 0.4 mm above where X stands on down.
    Emulator(Switch(bit, 0, Far, 400, 300));
    Open();
    ASSERT_TRUE(PollUntil([&] { return Machine().GetInput(HomeSwitchInput); }, 50)) << "parked on the switch";

    Machine().Home(1);
    WaitForEnd();

    EXPECT_EQ(Machine().GetHomedMask() & 1, 1) << "X homed";
    EXPECT_EQ(ModuleCounts()[0], -2000) << "the counter loaded with the home position";
}

// Y driven by two motors (configured axes 1 and 3), each with its own home
// switch, the slave's 0.5 mm further out: the squared gantry ends with each
// motor at its own offset from its switch and moves on as one.
TEST_F(MachineModelNet, AGantryWithTwoSwitchesIsSquaredToThem)
{
    m_context.Settings().EditAxisMapping([](AxisMapping& m) {
        const int names[AxisMapping::NumSlots] = {1, 2, 3, 2, 0, 0, 0, 0, 0};
        m.Assign(names, 0, *TheAxisParameters());
    });
    m_context.Settings().EditAxisParameters([](AxisParameters& p) {
        AxisParams& y = p.Axis[1];
        y.RefVelocity = 20;
        y.RefInching = 2;
        y.RefTolerance = 1;
        y.RefOffset = 0.5;
        y.SlaveOffset = 0.25;
        y.HomeSwitchMode = 1;
        p.Axis[0].HomeSwitchMode = 0;
        p.Axis[2].HomeSwitchMode = 0;
        p.GantryHomeMode = true;
    });
    const int master = WireInput(HomeSwitchInput + 1, HomeYPin);
    const int slave = WireInput(HomeSwitchInput + 3, HomeZPin);
    // Both open again 0.3 mm further back.
    Emulator(Switch(master, 1, Far, -12000, 300));
    Emulator(Switch(slave, 3, Far, -12500, 300));
    Open();

    Machine().Home(2);
    WaitForEnd();
    EXPECT_EQ(Machine().GetHomedMask() & 2, 2);

    // Where the motors came to rest before their counters were loaded: each
    // released its switch (0.3 mm back) and stands off it by its own offset.
    const std::vector<emulated::Target> targets = Targets();
    const emulated::Target* last = nullptr;
    for (const emulated::Target& t : targets)
        if (std::abs(t.counts[1]) < 100000)
            last = &t;
    ASSERT_NE(last, nullptr);
    EXPECT_NEAR(last->counts[1], -12000 + 300 + 500, 20);
    EXPECT_NEAR(last->counts[3], -12500 + 300 + 250, 20);
    EXPECT_NEAR(last->counts[1] - last->counts[3], 750, 10);
    const auto loaded = ModuleCounts();
    EXPECT_EQ(loaded[1], -1000000);
    EXPECT_EQ(loaded[3], -1000000);

    // Both motors move on together from their loaded counters.
    Run("%\nG90 G61 G1 Y-990 F1200\nM30\n");
    WaitForEnd();
    const auto moved = ModuleCounts();
    EXPECT_EQ(moved[1], -990000);
    EXPECT_EQ(moved[3], -990000);
}

TEST_F(MachineModelNet, AProbingMoveStopsAtTheProbeAndTheProgramGoesOnFromThere)
{
    const int bit = WireInput(ProbeInput, ProbePin);
    Emulator(Switch(bit, 2, Far, -12345, 50)); // touches at Z −12.345
    Open();
    Run("%\nG90 G1 Z-50 F300 UNTIL #I15=1\nG91 G1 Z5 F600\nM30\n");
    WaitForEnd();
    ASSERT_EQ(m_runner.GetErrorCode(), 0) << m_runner.GetMessageText();

    // One count plus one tick of travel at 5 mm/s, and the module's ramp down
    // from there at 1000 mm/s²: v² / 2a.
    const double tolerance = 0.001 + 5.0 * 0.005 + 5.0 * 5.0 / (2.0 * 1000.0);
    const std::vector<emulated::Target> targets = Targets();
    const auto lowest = std::min_element(targets.begin(), targets.end(),
                                         [](const auto& a, const auto& b) { return a.counts[2] < b.counts[2]; });
    ASSERT_NE(lowest, targets.end());
    EXPECT_LE(lowest->counts[2], -12345);
    EXPECT_GE(lowest->counts[2] / CountsPerMm, -12.345 - tolerance);
    EXPECT_NEAR(ModuleCounts()[2], lowest->counts[2] + 5000, 0) << "the next move starts where the probe stopped";
    EXPECT_NEAR(Machine().GetActualPosition()[2], lowest->counts[2] / CountsPerMm + 5.0, 1e-9);
}

TEST_F(MachineModelNet, AJogStepMovesTheModuleByItsLength)
{
    Open();
    const std::array<int32_t, 6> before = ModuleCounts();
    JogRequest jog;
    jog.axis = 0;
    jog.step = 10.0;
    jog.feed = 20.0;
    Machine().Jog(jog);
    WaitForEnd();
    jog.axis = 1;
    jog.positive = false;
    Machine().Jog(jog);
    WaitForEnd();
    const std::array<int32_t, 6> after = ModuleCounts();
    EXPECT_EQ(after[0] - before[0], 10000);
    EXPECT_EQ(after[1] - before[1], -10000);
    EXPECT_EQ(after[2], before[2]);
}

// A module that restarts mid-run starts again from zero counts: the run ends
// in error, and the machine counts as not homed, the operator told why.
TEST_F(MachineModelNet, AModuleRestartMidRunLeavesTheMachineNotHomed)
{
    MemorySink sink;
    const struct Restore {
        LogSink* previous;
        ~Restore() { LogSink::Install(previous); }
    } restore{LogSink::Install(&sink)};
    Open();
    Machine().SetHomedMask(7);
    m_state.SetModeBit(MsbAllHomed, true);
    RunAlongXPast(5.0);
    m_modules.emulator.Stop();
    ASSERT_NO_FATAL_FAILURE(m_modules.Start(EmulatorOptions()));
    WaitForEnd();
    EXPECT_TRUE(Machine().GetState() & BackEnd::StateEndedError);
    EXPECT_FALSE(m_state.GetModeBit(MsbAllHomed));
    EXPECT_TRUE(sink.Contains(Error_t(ErrorCode::PositionLost).GetText()));
}

namespace {

// An emergency stop pressed at the emulator while a program runs, with the
// machine homed and "HomeAfterStop" as given.
class EstopNet : public EmulatedMachine, public ::testing::WithParamInterface<int> {};

} // namespace

TEST_P(EstopNet, AnEmergencyStopMidProgramEndsItWithOutputsOff)
{
    const int homeAfterStop = GetParam();
    m_context.Settings().EditGeneralSettings([&](GeneralSettings& g) { g.HomeAfterStop = homeAfterStop; });
    const int estopBit = WireInput(1, EstopPin);
    const int servoBit = WireOutput(RealMachine::ServoEnableOutput, ServoEnablePin);
    const int homedBit = WireOutput(RealMachine::HomedOutput, HomedPin);
    Emulator("estop " + std::to_string(estopBit));
    Open();
    Machine().SetHomedMask(7);
    ASSERT_TRUE(PollUntil([&] { return (ControllerOutputs() >> homedBit & 1u) != 0; }, 50));

    RunAlongXPast(5.0);
    ASSERT_TRUE(ControllerOutputs() >> servoBit & 1u) << "the drives run";
    Emulator("press 1");
    ExpectHaltedMidMove(ErrorCode::EmergencyStop);
    const std::string text = "emergency stop switch triggered";
    EXPECT_EQ(m_runner.GetMessageText().substr(0, text.size()), text) << m_runner.GetMessageText();

    Machine().UpdateSafetyStatus();
    EXPECT_FALSE(ControllerOutputs() >> servoBit & 1u) << "outputs off at the module";
    EXPECT_FALSE(ControllerOutputs() >> homedBit & 1u);
    EXPECT_EQ(m_state.GetModeBit(MsbAllHomed), homeAfterStop == 0) << "a stall possible only by HomeAfterStop";
}

INSTANTIATE_TEST_SUITE_P(HomeAfterStop, EstopNet, ::testing::Values(0, 1));

TEST_F(MachineModelNet, ADoorOpenedDuringAJogStopsIt)
{
    m_context.Settings().EditGeneralSettings([](GeneralSettings& g) { g.SafetyDoorMode = 2; });
    const int doorBit = WireInput(DoorInput, DoorPin);
    Open();
    // The module's time stands still from X 5 on, until the door is open.
    Emulator("hold-at 0 5000");
    JogRequest jog;
    jog.axis = 0;
    jog.step = 100.0;
    jog.feed = 50.0;
    Machine().Jog(jog);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (Machine().IsBusy() && m_modules.Stat("held") != 1 && std::chrono::steady_clock::now() < end)
        std::this_thread::yield();
    ASSERT_EQ(m_modules.Stat("held"), 1) << "the module reached X 5";
    Emulator("force " + std::to_string(doorBit) + " 1");
    const auto seen = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!Machine().GetInput(DoorInput) && std::chrono::steady_clock::now() < seen)
        std::this_thread::yield();
    Release();
    WaitForEnd();
    const int32_t x = ModuleCounts()[0];
    EXPECT_GE(x, 5000);
    EXPECT_LT(x, 90000) << "stopped on the way";
    Emulator("force " + std::to_string(doorBit) + " release");
}

TEST_F(MachineModelNet, AnOpenDoorRefusesTheStartInDoorModeOne)
{
    m_context.Settings().EditGeneralSettings([](GeneralSettings& g) { g.SafetyDoorMode = 1; });
    const int doorBit = WireInput(DoorInput, DoorPin);
    Emulator("force " + std::to_string(doorBit) + " 1");
    Open();
    ASSERT_TRUE(PollUntil([&] { return Machine().GetInput(DoorInput); }, 50));
    Run("%\nG90 G1 X10 F3000\nM30\n");
    WaitForEnd();
    EXPECT_EQ(m_runner.GetErrorCode(), CodeNumber(ErrorCode::DoorOpen)) << m_runner.GetMessageText();
    EXPECT_EQ(ModuleCounts()[0], 0) << "nothing moved";

    Emulator("force " + std::to_string(doorBit) + " release");
    ASSERT_TRUE(PollUntil([&] { return !Machine().GetInput(DoorInput); }, 50));
    Run("%\nG90 G1 X10 F3000\nM30\n");
    WaitForEnd();
    EXPECT_EQ(m_runner.GetErrorCode(), 0) << m_runner.GetMessageText();
    EXPECT_EQ(ModuleCounts()[0], 10000) << "closed, the same program runs";
}

namespace {

// A redundant safety circuit: two loops, each following its test output and
// opened by the emergency stop.
class SafetyCircuitNet : public EmulatedMachine {
protected:
    void Wire()
    {
        m_context.Settings().EditGeneralSettings([](GeneralSettings& g) { g.RedundantCircuit = 1; });
        estopBit = WireInput(SafetyCircuitTest::EstopInput, EstopPin);
        loop1Bit = WireInput(SafetyCircuitTest::Loop1Input, Loop1Pin);
        loop2Bit = WireInput(SafetyCircuitTest::Loop2Input, Loop2Pin);
        out1Bit = WireOutput(SafetyCircuitTest::Loop1Output, Loop1OutPin);
        out2Bit = WireOutput(SafetyCircuitTest::Loop1Output + 1, Loop2OutPin);
        Emulator("estop " + std::to_string(estopBit));
        // Loop 1 closes well after the test's six steps; loop 2 at once.
        Emulator("loop " + std::to_string(out1Bit) + " " + std::to_string(loop1Bit) + " 150000");
        Emulator("loop " + std::to_string(out2Bit) + " " + std::to_string(loop2Bit) + " 0");
    }

    int State() const { return m_connection->Machine()->Safety().Circuit().GetState(); }

    int estopBit = -1, loop1Bit = -1, loop2Bit = -1, out1Bit = -1, out2Bit = -1;
};

} // namespace

TEST_F(SafetyCircuitNet, TheLoopsFollowTheTestOutputsIntoTheArmedState)
{
    Wire();
    Open();
    ASSERT_TRUE(PollUntil([&] { return State() == 6; }, 5000)) << "state " << State();
    EXPECT_EQ(Machine().GetSafetyError(), 0);
    EXPECT_TRUE(Machine().GetInput(SafetyCircuitTest::Loop1Input));
    EXPECT_TRUE(Machine().GetInput(SafetyCircuitTest::Loop2Input));

    // The emergency stop opens both loops: state 7, then the sequence again.
    Emulator("press 1");
    ASSERT_TRUE(PollUntil([&] { return State() == 0 || State() == 7; }, 500)) << "state " << State();
    EXPECT_EQ(Machine().GetSafetyError(), CodeNumber(ErrorCode::EmergencyStop));
    EXPECT_FALSE(Machine().GetInput(SafetyCircuitTest::Loop1Input)) << "the loops open with the emergency stop";
    EXPECT_FALSE(Machine().GetInput(SafetyCircuitTest::Loop2Input));
    Emulator("press 0");
    ASSERT_TRUE(PollUntil([&] { return State() == 6; }, 5000)) << "state " << State();
}

TEST_F(SafetyCircuitNet, AForcedLoopFaultGivesItsError)
{
    struct Case {
        const char* fault;
        bool loop1;
        ErrorCode code;
    };
    const Case cases[] = {
        {"stuck-on", true, ErrorCode::SafetyRelayStuckOn},
        {"stuck-on", false, ErrorCode::SafetyInput2StuckOn},
        {"stuck-off", false, ErrorCode::SafetyInput2StuckOff},
    };
    Wire();
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fault) + (c.loop1 ? " loop 1" : " loop 2"));
        // A fresh test: RedundantCircuit 0 resets it, 1 starts it again.
        m_context.Settings().EditGeneralSettings([](GeneralSettings& g) { g.RedundantCircuit = 0; });
        Emulator("press 1");
        ASSERT_TRUE(PollUntil([&] { return State() == 0; }, 500));
        Emulator("loop-fault " + std::to_string(c.loop1 ? loop1Bit : loop2Bit) + " " + c.fault);
        Emulator("press 0");
        m_context.Settings().EditGeneralSettings([](GeneralSettings& g) { g.RedundantCircuit = 1; });
        ASSERT_TRUE(PollUntil([&] { return State() == 8; }, 5000)) << "state " << State();
        EXPECT_EQ(Machine().GetSafetyError(), CodeNumber(c.code));
        EXPECT_FALSE(ControllerOutputs() >> out1Bit & 1u) << "test outputs off after the fault";
        EXPECT_FALSE(ControllerOutputs() >> out2Bit & 1u);
        Emulator("loop-fault " + std::to_string(c.loop1 ? loop1Bit : loop2Bit) + " none");
    }
}
