/*
 * Steps the safety state machine against simulated inputs and outputs and checks the motion state,
 * drive state, brake, error codes and status flags that result. A test sets inputs and settings,
 * often forces a starting state through a setter, runs one or more steps, then reads the PLC and
 * the writes the fake I/O recorded. Table rows share one PLC object, so whatever a row leaves
 * behind must be reset before the next. The last test checks that setters called from two threads
 * do not overwrite each other.
 */
#include "realmachine/SafetyPlc.h"
#include "realmachine/SafetyStatus.h"

#include "FakeSafetyIo.h"
#include "foundation/ErrorCode.h"
#include "foundation/LogSink.h"
#include "support/MemorySink.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using P = SafetyPlc;

class SafetyPlcTest : public ::testing::Test {
protected:
    // A step with the link down does nothing, so without this the state tests would see no
    // transitions.
    SafetyPlcTest() { plc.SetLinkState(P::LinkUp); }

    // Takes status before level, the reverse of plc.Step, so Step(0x3, 40) means status 0x3 with a
    // queue level of 40.
    void Step(int status = 0, int level = 0) { plc.Step(io, settings, level, status); }

    FakeSafetyIo io;
    P::Settings settings;
    SafetyPlc plc;
};

} // namespace

TEST_F(SafetyPlcTest, MotionStateFollowsTheModuleAndLatchesAStallByHomeAfterStop)
{
    struct Case {
        const char* name;
        uint32_t from;
        // Bit 0x1 means the module is running; 0x2 and 0x4 each report a stop.
        int status;
        bool estop;
        bool alarm;
        int level;
        // 0 does not latch a stall, 1 latches only when the stop interrupts motion, 2 latches even
        // at rest.
        int homeAfterStop;
        // With 2 here a stop during motion leaves the stall flag unset although homeAfterStop is
        // 1.
        int warnHomeMode;
        uint32_t to;
        bool stall;
        int clears;
    };
    // Each row is one step from a forced state. An alarm halts like an e-stop but does not latch,
    // even with homeAfterStop 2. Halting waits for the running bit and the e-stop to go, then
    // clears the queue on its way to Blocked. Blocked waits for an empty queue, where 0x9000 still
    // counts as empty, and Cleared reaches Idle only without e-stop or stop bit.
    const Case cases[] = {
        {"idle starts moving", P::Idle, 0x1, false, false, 0, 0, 0, P::Moving, false, 0},
        {"idle stays", P::Idle, 0, false, false, 0, 2, 0, P::Idle, false, 0},
        {"e-stop idle, home after any stop", P::Idle, 0, true, false, 0, 2, 0, P::Halting, true, 0},
        {"e-stop idle, home after stop while moving", P::Idle, 0, true, false, 0, 1, 0, P::Halting, false, 0},
        {"module stop idle, home after any stop", P::Idle, 0x2, false, false, 0, 2, 0, P::Halting, true, 0},
        {"alarm idle never latches", P::Idle, 0, false, true, 0, 2, 0, P::Halting, false, 0},
        {"e-stop moving", P::Moving, 0x1, true, false, 0, 1, 0, P::Halting, true, 0},
        {"e-stop moving, don't care", P::Moving, 0x1, true, false, 0, 1, 2, P::Halting, false, 0},
        {"e-stop moving, no homing", P::Moving, 0x1, true, false, 0, 0, 0, P::Halting, false, 0},
        {"alarm moving never latches", P::Moving, 0x1, false, true, 0, 2, 0, P::Halting, false, 0},
        {"module stop 0x4 moving", P::Moving, 0x4, false, false, 0, 1, 0, P::Halting, true, 0},
        {"moving ends", P::Moving, 0, false, false, 0, 0, 0, P::Idle, false, 0},
        {"halting while running", P::Halting, 0x1, false, false, 0, 0, 0, P::Halting, false, 0},
        {"halting while e-stop", P::Halting, 0, true, false, 0, 0, 0, P::Halting, false, 0},
        {"halting quiet clears the queue", P::Halting, 0x2, false, false, 0, 0, 0, P::Blocked, false, 1},
        {"blocked with a queue", P::Blocked, 0, false, false, 5, 0, 0, P::Blocked, false, 0},
        {"blocked, warning bits only", P::Blocked, 0, false, false, 0x9000, 0, 0, P::Cleared, false, 0},
        {"cleared under e-stop", P::Cleared, 0, true, false, 0, 0, 0, P::Cleared, false, 0},
        {"cleared quiet", P::Cleared, 0, false, false, 0, 0, 0, P::Idle, false, 0},
        {"cleared, module still stopped", P::Cleared, 0x2, false, false, 0, 0, 0, P::Halting, false, 0},
        {"shut down stays", P::Halting + P::ShutdownMarker, 0, false, false, 0, 0, 0, P::Halting + P::ShutdownMarker,
         false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Resets the inputs and also the clearBuffers count, which would otherwise add up over the
        // rows.
        io = FakeSafetyIo();
        plc.SetMotionState(c.from);
        plc.TakeStallFlag();
        settings.homeAfterStop = c.homeAfterStop;
        settings.warnHomeMode = c.warnHomeMode;
        io.inputs[P::EstopInput] = c.estop;
        io.inputs[P::Alarm2Input] = c.alarm;
        Step(c.status, c.level);
        EXPECT_EQ(plc.GetMotionState(), c.to);
        EXPECT_EQ(plc.TakeStallFlag(), c.stall);
        EXPECT_EQ(io.clearBuffers, c.clears);
        EXPECT_EQ(plc.GetAlarm(), c.alarm);
    }
}

// Runs the whole halt cycle instead of single transitions. The queue is cleared on each change
// from Halting to Blocked, so a stop flag that outlasts the first pass causes a second clear.
TEST_F(SafetyPlcTest, AHaltClearsTheQueueOnceAndEndsIdle)
{
    MemorySink sink;
    // Install hands back the former sink, which must be restored before the local sink goes out of
    // scope.
    LogSink* previous = LogSink::Install(&sink);
    Step(0x1);
    io.inputs[P::EstopInput] = true;
    // The first step goes from Moving to Halting; the rest stay there because bit 0x1 is still
    // set.
    for (int i = 0; i < 5; ++i)
        Step(0x3, 40);
    EXPECT_TRUE(plc.IsEstopHalt());
    io.inputs[P::EstopInput] = false;
    // The first step clears the queue and enters Blocked, where a level of 40 then holds it.
    for (int i = 0; i < 5; ++i)
        Step(0x2, 40); // stopped flag still set, queue not yet empty
    EXPECT_EQ(plc.GetMotionState(), P::Blocked);
    Step(0x2, 0);
    Step(0x2, 0); // the stop flag sends it round once more
    // With the stop flag gone the three steps go from Halting to Blocked with the second clear, on
    // to Cleared, and then to Idle.
    Step(0, 0);
    Step(0, 0);
    Step(0, 0);
    LogSink::Install(previous);
    EXPECT_EQ(plc.GetMotionState(), P::Idle);
    EXPECT_FALSE(plc.IsHalted());
    EXPECT_EQ(io.clearBuffers, 2);
    int logged = 0;
    for (const std::string& l : sink.lines)
        logged += l.find("#### ClearBuffer() SafetyPlc ####") != std::string::npos ? 1 : 0;
    EXPECT_EQ(logged, io.clearBuffers);
}

// Sets up an e-stop, an open door and a ready servo, which a step would act on with the link up,
// and expects state word, outputs, stall flag and circuit to stay put.
TEST_F(SafetyPlcTest, WithTheLinkDownAStepChangesNothing)
{
    plc.SetLinkState(0);
    settings.doorMode = 1;
    settings.redundantCircuit = true;
    io.inputs[P::EstopInput] = true;
    io.inputs[P::DoorInput1] = true;
    io.inputs[P::ServoReadyInput + 1] = true;
    plc.SetDriveState(P::Active);
    const uint32_t word = plc.Word();
    for (int i = 0; i < 10; ++i)
        Step(0x3, 0);
    EXPECT_EQ(plc.Word(), word);
    EXPECT_TRUE(io.writes.empty());
    EXPECT_FALSE(plc.TakeStallFlag());
    EXPECT_EQ(plc.Circuit().GetState(), SafetyCircuitTest::BothOpen);
}

// Checks one door step per row. An open door takes Locked, Ready and Active to Open, and Open
// becomes Safe only when the stand-still input is set and the motion state is not Moving. Door
// mode 0 and the two overrides keep the door from acting.
TEST_F(SafetyPlcTest, DoorStepByDriveState)
{
    struct Case {
        const char* name;
        int doorMode;
        uint32_t drive;
        uint32_t overrides;
        bool door;
        uint32_t motion;
        bool standStill;
        uint32_t to;
        int output10; // -1 no write, else the value written
    };
    const Case cases[] = {
        {"safe, door closed", 1, P::Safe, 0, false, P::Idle, false, P::Locked, 0},
        {"safe, door open", 1, P::Safe, 0, true, P::Idle, false, P::Safe, -1},
        {"no door: inputs ignored", 0, P::Safe, 0, true, P::Idle, false, P::Locked, 0},
        {"open at standstill", 1, P::Open, 0, true, P::Idle, true, P::Safe, 0},
        {"open, still moving", 1, P::Open, 0, true, P::Moving, true, P::Open, -1},
        {"open, no stand-still input", 1, P::Open, 0, true, P::Idle, false, P::Open, -1},
        {"locked, door pulled", 2, P::Locked, 0, true, P::Idle, false, P::Open, -1},
        {"ready, door pulled", 1, P::Ready, 0, true, P::Idle, false, P::Open, -1},
        {"active, door pulled", 3, P::Active, 0, true, P::Moving, false, P::Open, -1},
        {"active, maintenance", 1, P::Active, P::MaintenanceOverride, true, P::Moving, false, P::Active, -1},
        {"ready, run mode 3", 1, P::Ready, P::RunMode3Override, true, P::Idle, false, P::Ready, -1},
        {"active, no door", 0, P::Active, 0, true, P::Moving, false, P::Active, -1},
        {"unlocked, door opened", 1, P::Unlocked, 0, true, P::Idle, false, P::Safe, -1},
        {"unlocked, door closed", 1, P::Unlocked, 0, false, P::Idle, false, P::Unlocked, -1},
        {"limited", 3, P::Limited, 0, true, P::Moving, true, P::Limited, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        io = FakeSafetyIo();
        settings.doorMode = c.doorMode;
        plc.SetDriveState(c.drive);
        // Overrides persist in the PLC between rows, so the bits under 0xF000 are cleared before
        // this row's are set.
        plc.SetOverride(0xF000, false);
        plc.SetOverride(c.overrides, true);
        plc.SetMotionState(c.motion);
        // Only the second door input is driven, so one open contact must count as an open door.
        io.inputs[P::DoorInput2] = c.door;
        io.inputs[P::StandStillInput] = c.standStill;
        // The status has to agree with the forced motion state, since Moving with status 0 would
        // turn to Idle in this very step.
        Step(c.motion == P::Moving ? 0x1 : 0);
        EXPECT_EQ(plc.GetDriveState(), c.to);
        const FakeSafetyIo::Write* w = io.LastWrite(P::UnlockDoorOutput);
        if (c.output10 < 0) {
            EXPECT_EQ(w, nullptr);
        } else {
            ASSERT_NE(w, nullptr);
            EXPECT_EQ(w->on, c.output10 != 0);
            EXPECT_FALSE(w->immediate);
        }
        EXPECT_EQ(plc.SkipBeginMotion(), c.to == P::Active || c.to == P::Limited);
    }
}

// A true brake output means released. Release needs the enable output on, the inverted one off and
// the ready inputs of both axes. The delay then counts steps from the release: 0.2 in 5 steps
// makes 0.04 per step.
TEST_F(SafetyPlcTest, BrakeFollowsTheDrivesAndSettlesAfterTheDelayInSteps)
{
    settings.brakeMaster = 2;
    settings.brakeSlave = 3;
    settings.brakeDelay = 0.2; // 5 steps
    io.assigned = {P::ServoEnableOutput, P::ServoEnableInvertedOutput};
    io.outputs[P::ServoEnableOutput] = true;
    io.inputs[P::ServoReadyInput + 2] = true;
    Step();
    // The slave's drive is not ready: applied, written on every step.
    EXPECT_FALSE(io.GetOutputState(P::BrakeOutput));
    const size_t writes = io.writes.size();
    Step();
    EXPECT_EQ(io.writes.size(), writes + 1);
    EXPECT_FALSE(plc.IsBrakeSettled());

    io.inputs[P::ServoReadyInput + 3] = true;
    Step();
    EXPECT_TRUE(io.GetOutputState(P::BrakeOutput));
    // Unsettled at the release and after 1, 2 and 3 further steps; the loop ends with the fourth,
    // and the fifth, below, settles it.
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(plc.IsBrakeSettled()) << i;
        Step();
    }
    Step();
    EXPECT_TRUE(plc.IsBrakeSettled());
    // Released long ago: still settled on later steps.
    for (int i = 0; i < 10; ++i)
        Step();
    EXPECT_TRUE(plc.IsBrakeSettled());

    // Engaging while moving is immediate, at rest in step with the queue.
    io.outputs[P::ServoEnableInvertedOutput] = true;
    Step(0x1);
    const FakeSafetyIo::Write* w = io.LastWrite(P::BrakeOutput);
    EXPECT_FALSE(w->on);
    EXPECT_TRUE(w->immediate);
    // Forces rest, so the next write of the still applied brake is queued rather than immediate.
    plc.SetMotionState(P::Idle);
    Step(0);
    EXPECT_FALSE(io.LastWrite(P::BrakeOutput)->immediate);
    EXPECT_FALSE(plc.IsBrakeSettled());
}

// Each row after the first takes away one condition for release, and a single missing one must
// apply the brake.
TEST_F(SafetyPlcTest, BrakeEngagesOnEmergencyStopDrivesOffOrShutDown)
{
    settings.brakeMaster = 2;
    io.inputs[P::ServoReadyInput + 2] = true;
    struct Case {
        const char* name;
        void (*set)(FakeSafetyIo&, SafetyPlc&);
        bool released;
    };
    // Enable outputs count only when mapped: the first row releases the brake with neither
    // assigned.
    const Case cases[] = {
        {"ready, no enable outputs mapped", [](FakeSafetyIo&, SafetyPlc&) {}, true},
        {"enable mapped and off", [](FakeSafetyIo& f, SafetyPlc&) { f.assigned.insert(P::ServoEnableOutput); }, false},
        {"inverted enable mapped and on",
         [](FakeSafetyIo& f, SafetyPlc&) {
             f.assigned.insert(P::ServoEnableInvertedOutput);
             f.outputs[P::ServoEnableInvertedOutput] = true;
         },
         false},
        {"emergency stop", [](FakeSafetyIo& f, SafetyPlc&) { f.inputs[P::EstopInput] = true; }, false},
        {"shut down", [](FakeSafetyIo&, SafetyPlc& p) { p.SetMotionState(P::Idle + P::ShutdownMarker); }, false},
        {"master not ready", [](FakeSafetyIo& f, SafetyPlc&) { f.inputs[P::ServoReadyInput + 2] = false; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSafetyIo fresh;
        // Copies only the inputs; mappings and output states start anew, so one row's mapping
        // cannot reach the next.
        fresh.inputs = io.inputs;
        plc.SetMotionState(P::Idle);
        // Must follow the reset to Idle, which would otherwise wipe the shutdown marker a row
        // sets.
        c.set(fresh, plc);
        plc.Step(fresh, settings, 0, 0);
        EXPECT_EQ(fresh.GetOutputState(P::BrakeOutput), c.released);
    }
    // Without an axis on the brake's channel only the drives decide.
    settings.brakeMaster = -1;
    FakeSafetyIo bare;
    plc.SetMotionState(P::Idle);
    plc.Step(bare, settings, 0, 0);
    EXPECT_TRUE(bare.GetOutputState(P::BrakeOutput));
}

// Looks up codes without stepping. StatusAlarm alone does not say which alarm, so the input picks
// the code; StatusCircuit with no circuit fault recorded means not ready.
TEST_F(SafetyPlcTest, ErrorCodeOfEachSafetyStatus)
{
    struct Case {
        const char* name;
        int status;
        int input; // 0: none
        ErrorCode code;
    };
    const Case cases[] = {
        {"ok", SafetyStatus::StatusOk, 0, ErrorCode::Ok},
        {"link down", SafetyStatus::StatusLinkDown, 0, ErrorCode::NetworkError},
        {"e-stop", SafetyStatus::StatusEstop, 0, ErrorCode::EmergencyStop},
        {"maintenance", SafetyStatus::StatusMaintenance, 0, ErrorCode::MaintenanceMode},
        {"door", SafetyStatus::StatusDoorOpen, 0, ErrorCode::DoorOpen},
        {"alarm 1", SafetyStatus::StatusAlarm, P::Alarm1Input, ErrorCode::AlarmInput1},
        {"alarm 2", SafetyStatus::StatusAlarm, P::Alarm2Input, ErrorCode::AlarmInput2},
        {"circuit not yet armed", SafetyStatus::StatusCircuit, 0, ErrorCode::SafetyCircuitNotReady},
        {"blocked by variable", SafetyStatus::StatusBlockedByVariable, 0, ErrorCode::SafetyCircuitNotReady},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSafetyIo probe;
        if (c.input != 0)
            probe.inputs[c.input] = true;
        EXPECT_EQ(plc.GetErrorCode(probe, c.status), static_cast<int>(c.code));
    }
}

// One step with the loop 1 input on records circuit error 1, which replaces the general not-ready
// code.
TEST_F(SafetyPlcTest, ACircuitFaultGivesItsOwnCode)
{
    settings.redundantCircuit = true;
    io.inputs[SafetyCircuitTest::Loop1Input] = true;
    Step();
    EXPECT_EQ(plc.GetCircuitError(), 1);
    EXPECT_EQ(plc.GetErrorCode(io, SafetyStatus::StatusCircuit), static_cast<int>(ErrorCode::SafetyRelayStuckOn));
    // An alarm input names the alarm rather than the circuit.
    io.inputs[P::Alarm1Input] = true;
    // No step comes between, so the code is worked out from the inputs as they are at the call.
    EXPECT_EQ(plc.GetErrorCode(io, SafetyStatus::StatusCircuit), static_cast<int>(ErrorCode::AlarmInput1));
}

// Pins which of several flags is reported: variable before maintenance, then door, alarm and
// circuit, with e-stop ahead of door and alarm. Door mode 3 moves the door behind alarm and
// circuit.
TEST_F(SafetyPlcTest, StatusFlagsAndTheFirstCodeThatApplies)
{
    using St = SafetyStatus;
    struct Case {
        const char* name;
        uint32_t flags;
        int doorMode;
        int code;
    };
    const Case cases[] = {
        {"ready", St::FlagReady, 1, St::StatusOk},
        {"link down", St::FlagLinkDown, 1, St::StatusLinkDown},
        {"e-stop before everything", St::FlagEstop | St::FlagDoorOpen | St::FlagAlarm, 1, St::StatusEstop},
        {"variable before maintenance", St::FlagBlockedByVariable | St::FlagMaintenance, 1,
         St::StatusBlockedByVariable},
        {"maintenance before the door", St::FlagMaintenance | St::FlagDoorOpen, 1, St::StatusMaintenance},
        {"door before alarm", St::FlagDoorOpen | St::FlagAlarm | St::FlagCircuit, 2, St::StatusDoorOpen},
        {"jog door mode: alarm first", St::FlagDoorOpen | St::FlagAlarm, 3, St::StatusAlarm},
        {"jog door mode: circuit first", St::FlagDoorOpen | St::FlagCircuit, 3, St::StatusCircuit},
        {"jog door mode: door alone", St::FlagDoorOpen, 3, St::StatusDoorOpen},
        {"alarm before circuit", St::FlagAlarm | St::FlagCircuit, 0, St::StatusAlarm},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(St::Code(c.flags, c.doorMode), c.code);
    }
}

TEST_F(SafetyPlcTest, StatusFlagsFromThePlc)
{
    using St = SafetyStatus;
    settings.redundantCircuit = false;
    Step(); // circuit follows the released e-stop: armed
    EXPECT_EQ(St::Flags(plc, false, false), St::FlagReady);
    EXPECT_EQ(St::Flags(plc, true, false), St::FlagDoorOpen);
    // Maintenance shows only beside another flag.
    plc.SetOverride(P::MaintenanceOverride, true);
    EXPECT_EQ(St::Flags(plc, false, false), St::FlagReady);
    EXPECT_EQ(St::Flags(plc, true, true), St::FlagDoorOpen | St::FlagBlockedByVariable | St::FlagMaintenance);
    plc.SetOverride(P::MaintenanceOverride, false);
    io.inputs[P::EstopInput] = true;
    Step();
    EXPECT_EQ(St::Flags(plc, false, false), St::FlagEstop | St::FlagCircuit);
    // Link down hides the others: the e-stop is still set and both arguments are true, yet one
    // flag comes back.
    plc.SetLinkState(0);
    EXPECT_EQ(St::Flags(plc, true, true), St::FlagLinkDown);
}

TEST_F(SafetyPlcTest, OverrideBitsFromAnotherThreadAreNotLost)
{
    // The GUI thread toggles maintenance while the worker changes the drive
    // and motion states; neither side's last write may be lost.
    constexpr int Rounds = 200000;
    std::thread gui([this] {
        for (int i = 0; i < Rounds; ++i)
            plc.SetOverride(P::MaintenanceOverride, (i & 1) == 0);
        plc.SetOverride(P::MaintenanceOverride, true);
    });
    // A setter that read the shared word, changed its own bits and stored it back without
    // atomicity could undo the other thread's change.
    for (int i = 0; i < Rounds; ++i) {
        plc.SetDriveState((i & 1) ? P::Active : P::Ready);
        plc.SetMotionState((i & 1) ? P::Moving : P::Idle);
    }
    plc.SetDriveState(P::Limited);
    // Join before reading: the checks need the last override write, and destroying a joinable
    // std::thread ends the program.
    gui.join();
    EXPECT_TRUE(plc.HasOverride(P::MaintenanceOverride));
    EXPECT_FALSE(plc.HasOverride(P::RunMode3Override));
    EXPECT_EQ(plc.GetDriveState(), P::Limited);
    EXPECT_EQ(plc.GetMotionState(), P::Moving); // the worker's last write
    EXPECT_TRUE(plc.IsLinkUp());
}
