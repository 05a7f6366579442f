/*
 * Runs a RealMachine against simulated inputs, a stepped clock and a fake motion module, and
 * checks how doors, emergency stops, alarms, servo-ready signals, the brake and the idle timer
 * hold back or end motion. A test edits the settings, builds a fresh machine, sets inputs, lets
 * ticks poll them, starts a line or jog and then compares error code, position, drive state and
 * recorded output switches. Reading that record with Take also empties it, so a Take whose result
 * is dropped marks where the checked stretch begins. Positions are counts, 1000 to the millimetre.
 * The tests on the end of a run put the G-code parser and its program runner on the same kind of
 * machine, with a program and an end macro on disk.
 */
#include "realmachine/RealMachine.h"

#include "app/AppContext.h"
#include "foundation/Error_t.h"
#include "foundation/LogFilter.h"
#include "foundation/LogSink.h"
#include "foundation/MacroFolders.h"
#include "interpreter/ErrorTable.h"
#include "interpreter/GCodeParser.h"
#include "interpreter/MachineState.h"
#include "interpreter/MachineStateBit.h"
#include "motion/ParserProgramRunner.h"
#include "motion/SimTestSupport.h"
#include "parameters/GeneralSettings.h"
#include "parameters/SettingsStore.h"
#include "realmachine/MachineRig.h"
#include "realmachine/SafetyStatus.h"
#include "realmachine/StreamingMachine.h"
#include "support/MemorySink.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using P = SafetyPlc;
using M = RealMachine;

// GoogleTest builds a new fixture for each test, so settings do not leak between tests. Within one
// test an edit stays in force from one loop pass to the next, so a table case has to set the
// fields it depends on again.
class RealMachineSafetyTest : public ::testing::Test {
protected:
    void SetUp() override { StreamingMachine::Configure(m_context, -1000, 1000, false, false); }
    void Settings(const std::function<void(GeneralSettings&)>& edit) { m_context.Settings().EditGeneralSettings(edit); }

    AppContext m_context;
};

} // namespace

// The door is polled once before the start, so the safety logic already knows its position when
// the line or jog is requested. A refused start must leave position, drive state and outputs as
// they were, and a permitted one must reach 10 mm in the expected drive state.
TEST_F(RealMachineSafetyTest, DoorModesDecideWhetherMotionMayStartWithTheDoorOpen)
{
    // The two kinds are kept apart because door mode 3 treats them differently: with the door open
    // it refuses a line but lets a jog through.
    enum class Kind { Line, Jog };
    struct Case {
        const char* name;
        int doorMode;
        bool doorOpen;
        // Compared with zero and nothing more: a nonzero value turns maintenance mode on through
        // the machine, and the bits themselves are not handed over.
        uint32_t overrides;
        Kind kind;
        bool moves;
        uint32_t drive; // after the motion; a refused start changes nothing
        bool locks;     // output 10 switched off by the start
    };
    // Example: mode 3 with the door open refuses a line, so X stays 0 and the code is DoorOpen,
    // while a jog reaches 10000 counts in the Limited state. Maintenance lets the line through as
    // well, yet still at Limited, whereas in mode 1 it gives full Active. Output 10 is expected to
    // go off just in the mode 1 cases that move.
    const Case cases[] = {
        {"no door", 0, true, 0, Kind::Line, true, P::Active, false},
        {"mode 1 open", 1, true, 0, Kind::Line, false, 0, false},
        {"mode 2 open", 2, true, 0, Kind::Line, false, 0, false},
        {"mode 2 open, jog", 2, true, 0, Kind::Jog, false, 0, false},
        {"mode 1 closed", 1, false, 0, Kind::Line, true, P::Active, true},
        {"mode 1 open, maintenance", 1, true, P::MaintenanceOverride, Kind::Line, true, P::Active, true},
        {"mode 3 open, line", 3, true, 0, Kind::Line, false, 0, false},
        {"mode 3 open, jog", 3, true, 0, Kind::Jog, true, P::Limited, false},
        {"mode 3 open, maintenance line", 3, true, P::MaintenanceOverride, Kind::Line, true, P::Limited, false},
        {"mode 3 closed, line", 3, false, 0, Kind::Line, true, P::Active, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Settings([&](GeneralSettings& g) { g.SafetyDoorMode = c.doorMode; });
        Rig rig;
        rig.io.inputs[P::DoorInput1] = c.doorOpen;
        if (c.overrides != 0)
            rig.machine.SetMaintenanceMode(true);
        rig.Ticks(1);
        // Drops what construction and the first poll switched, so that the record read after the
        // motion holds the start's own switches.
        rig.io.Take();
        const uint32_t before = rig.machine.Safety().GetDriveState();
        if (c.kind == Kind::Line)
            rig.Line(10);
        else
            rig.Jog(10);
        const std::vector<std::string> seen = rig.io.Take();
        // The error code is compared for lines alone. For a jog, the position, drive state and
        // outputs below show whether it was let through.
        if (c.kind == Kind::Line) {
            EXPECT_EQ(rig.runner.errorCode.load(), c.moves ? 0 : CodeNumber(ErrorCode::DoorOpen));
        }
        EXPECT_EQ(rig.X(), c.moves ? 10000 : 0);
        EXPECT_EQ(rig.machine.Safety().GetDriveState(), c.moves ? c.drive : before);
        EXPECT_EQ(rig.machine.IsSpeedLimited(), c.moves && c.drive == P::Limited);
        // A refused start switches nothing.
        EXPECT_EQ(rig.io.Switched(seen, "+1"), c.moves);
        EXPECT_EQ(rig.io.Switched(seen, "-10"), c.locks);
    }
}

// Here the door opens after a successful motion, so the refusal must come from the state the poll
// has updated and not from what held at the first start.
TEST_F(RealMachineSafetyTest, ADoorPulledOpenAfterAMotionStillRefusesTheNextLine)
{
    for (int mode : {1, 2, 3}) {
        SCOPED_TRACE(mode);
        Settings([&](GeneralSettings& g) { g.SafetyDoorMode = mode; });
        Rig rig;
        rig.Line(5);
        ASSERT_EQ(rig.X(), 5000);
        rig.io.inputs[P::DoorInput2] = true;
        rig.Ticks(1);
        // The poll alone must bring the drive state to Open in these three modes. If it did not,
        // the refusal checked below would prove nothing about the open door.
        ASSERT_EQ(rig.machine.Safety().GetDriveState(), P::Open);
        rig.Line(10);
        EXPECT_EQ(rig.runner.errorCode.load(), CodeNumber(ErrorCode::DoorOpen));
        EXPECT_EQ(rig.X(), 5000);
        // Door mode 3 lets a jog through, at limited speed.
        rig.Jog(5, false);
        // In mode 3 the 5 mm jog in the negative direction takes X from 5000 to 0. In modes 1 and
        // 2 it is refused and X keeps the 5000 of the first line.
        EXPECT_EQ(rig.X(), mode == 3 ? 0 : 5000);
        EXPECT_EQ(rig.machine.IsSpeedLimited(), mode == 3);
    }
}

// The speed limit is checked on the velocity command the module receives, since the end position
// is the same 2000 counts at whatever speed the jog runs.
TEST_F(RealMachineSafetyTest, JogThroughAnOpenDoorRunsAtTheReducedSpeed)
{
    struct Case {
        const char* name;
        bool doorOpen;
        double feed;
        const char* velocity;
    };
    // The reduced speed of 600 per minute is 10 per second, the unit of the jog feed. With the
    // door open a feed of 20 is therefore cut to 10, while 5 lies below the limit and stays. With
    // the door closed 20 goes out unchanged.
    const Case cases[] = {
        {"door open, faster than reduced", true, 20, "Velocity 10"},
        {"door open, slower than reduced", true, 5, "Velocity 5"},
        {"door closed", false, 20, "Velocity 20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Settings([](GeneralSettings& g) {
            g.SafetyDoorMode = 3;
            g.ReducedSpeed = 600; // per minute
        });
        Rig rig;
        rig.io.inputs[P::DoorInput1] = c.doorOpen;
        rig.Ticks(1);
        JogRequest r;
        r.step = 2;
        r.feed = c.feed;
        rig.machine.Jog(r);
        // A jog can still be running when the call returns, so position and commands are read once
        // the machine is idle and the chain has been synced.
        while (rig.machine.IsBusy())
            std::this_thread::yield();
        rig.machine.SyncChain();
        EXPECT_EQ(rig.X(), 2000);
        const auto commands = rig.m_module.GetCommands();
        // Commands are compared as whole strings, so "Velocity 10" is not satisfied by "Velocity
        // 100".
        EXPECT_NE(std::find(commands.begin(), commands.end(), c.velocity), commands.end());
    }
}

// What counts is the change during the motion: a jog begun with the door closed is stopped in
// modes 2 and 3, while a mode 3 jog that began with the door open runs to its end.
TEST_F(RealMachineSafetyTest, ADoorOpenedDuringAJogStopsIt)
{
    struct Case {
        const char* name;
        int doorMode;
        bool openAtStart; // else it opens 2 mm into the jog
        bool stops;
    };
    const Case cases[] = {
        {"mode 2", 2, false, true},
        {"mode 3, jog at full speed", 3, false, true},
        {"mode 3, slow jog through the open door", 3, true, false},
        {"no door", 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Settings([&](GeneralSettings& g) {
            g.SafetyDoorMode = c.doorMode;
            g.ReducedSpeed = 1200; // per minute
        });
        Rig rig;
        Rig* r = &rig;
        const bool openAtStart = c.openAtStart;
        // The door input is worked out from the module's X counter at the moment it is read. The
        // door thus opens at a position, 2000 counts or 2 mm, and the test does not depend on how
        // long the jog takes to get there.
        rig.io.switches = [r, openAtStart](int signal) {
            return signal == P::DoorInput1 && (openAtStart || r->m_module.GetCounts()[0] >= 2000);
        };
        rig.Ticks(1);
        rig.Jog(50);
        if (c.stops) {
            // The door cannot open before 2000 counts, so a smaller X would mean the jog ended for
            // another reason. The upper bound of 10 mm leaves room to brake yet stays far from the
            // 50 mm target.
            EXPECT_GE(rig.X(), 2000);
            EXPECT_LT(rig.X(), 10000) << "stopped soon after the door opened";
        } else {
            EXPECT_EQ(rig.X(), 50000);
        }
        // Both a stopped and a completed jog must leave the machine idle, or the next request
        // would find it busy.
        EXPECT_FALSE(rig.machine.IsBusy());
    }
}

// A door pulled open while a program moves ends the run with the door's
// error in every door mode, unless the maintenance override lets it go on.
TEST_F(RealMachineSafetyTest, ADoorOpenedDuringAProgramEndsIt)
{
    struct Case {
        const char* name;
        int doorMode;
        bool maintenance;
        bool stops;
    };
    const Case cases[] = {
        {"mode 1", 1, false, true},
        {"mode 2", 2, false, true},
        {"mode 3", 3, false, true},
        {"no door", 0, false, false},
        {"mode 2, maintenance", 2, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Settings([&](GeneralSettings& g) { g.SafetyDoorMode = c.doorMode; });
        Rig rig;
        if (c.maintenance)
            rig.machine.SetMaintenanceMode(true);
        Rig* r = &rig;
        // The door opens once X has passed 10 mm. The bound of 15000 counts below therefore allows
        // 5 mm for noticing the door and coming to rest.
        rig.io.switches = [r](int signal) { return signal == P::DoorInput1 && r->m_module.GetCounts()[0] >= 10000; };
        rig.Ticks(1);
        rig.Line(50);
        EXPECT_EQ(rig.runner.errorCode.load(), c.stops ? CodeNumber(ErrorCode::DoorOpen) : 0);
        if (c.stops) {
            EXPECT_LT(rig.X(), 15000) << "stopped soon after the door opened";
            const auto commands = rig.m_module.GetCommands();
            // Ending the program is not enough: the module still holds queued motion, so the halt
            // has to reach it as a Stop command of its own.
            EXPECT_NE(std::find(commands.begin(), commands.end(), "Stop"), commands.end());
        } else {
            EXPECT_EQ(rig.X(), 50000);
        }
    }
}

// A module stopped at rest (its stop condition met while the door was open,
// say) answers the clear of its queue a round trip later: a status read
// before that still shows the stop. The safety logic halts on the stop,
// clears the queue and goes on from the status that answers the clear, so a
// start right afterwards runs rather than ending with an emergency stop
// nobody pressed.
TEST_F(RealMachineSafetyTest, AStartRightAfterAModuleStopAtRestRuns)
{
    Settings([](GeneralSettings& g) { g.SafetyDoorMode = 1; });
    Rig rig;
    rig.m_module.SetAnswersLate(true);
    rig.Ticks(1);
    // The stop is given to the module directly, going round the machine, which has to learn of it
    // from the status it reads.
    ASSERT_TRUE(rig.m_module.StopMotion());
    rig.Ticks(1);
    rig.Line(10);
    EXPECT_EQ(rig.runner.errorCode.load(), 0);
    EXPECT_EQ(rig.X(), 10000);
    EXPECT_FALSE(rig.machine.Safety().IsHalted());
}

// A start that finds a drive not ready must wait and ask again a fixed number of times, then give
// up with its own error and undo the switching. The log is captured to count the attempts.
TEST_F(RealMachineSafetyTest, DrivesNotReadyAfterTwentyTriesAreSwitchedOffAgain)
{
    Settings([](GeneralSettings& g) { g.SafetyDoorMode = 0; });
    Rig rig(true);
    // The ready inputs lie one after another by axis, so offset 1 is Y. X keeps its ready signal,
    // which lets the log check below prove that just the missing axis is reported.
    rig.io.inputs[P::ServoReadyInput + 1] = false; // Y
    MemorySink sink;
    LogSink* previous = LogSink::Install(&sink);
    const int mask = LogFilter::GetMask();
    const int level = LogFilter::GetLevel();
    LogFilter::SetMask(0x80);
    LogFilter::SetLevel(5);
    const int64_t before = rig.clock.NowMicros();
    rig.Line(10);
    // The sink is a local object and the filter is shared, so both are put back before the first
    // ASSERT, which could leave the test early and let later log lines reach a destroyed sink.
    LogFilter::SetMask(mask);
    LogFilter::SetLevel(level);
    LogSink::Install(previous);
    EXPECT_EQ(rig.runner.errorCode.load(), CodeNumber(ErrorCode::ServoNotReady));
    EXPECT_EQ(rig.X(), 0);
    // Measured on the simulated clock: the full number of tries, each with its retry wait, must
    // have passed before the start gives up.
    EXPECT_GE(rig.clock.NowMicros() - before, M::ServoReadyTries * M::ServoRetryMicros);
    EXPECT_EQ(rig.machine.Safety().GetDriveState(), P::Locked);
    const std::vector<std::string> seen = rig.io.Take();
    // With fewer than two entries, the iterator two before the end would lie outside the vector,
    // so the test must stop here.
    ASSERT_GE(seen.size(), 2u);
    // Just the tail is compared: whatever the attempt switched earlier, it has to finish with
    // these two switches in this order.
    EXPECT_EQ(std::vector<std::string>(seen.end() - 2, seen.end()), (std::vector<std::string>{"-1", "+17"}));
    // Each try is expected to log one line naming axis 1 as not ready, so the number of such lines
    // is the number of tries. A line naming axis 0 would mean a ready drive was reported as
    // missing.
    int tries = 0;
    for (const std::string& l : sink.lines) {
        tries += l.find("WaitServosReady inReady1=0") != std::string::npos ? 1 : 0;
        EXPECT_EQ(l.find("inReady0=0"), std::string::npos);
    }
    EXPECT_EQ(tries, M::ServoReadyTries);

    // Ready again: the next start goes through.
    rig.io.inputs[P::ServoReadyInput + 1] = true;
    rig.Line(10);
    EXPECT_EQ(rig.runner.errorCode.load(), 0);
    EXPECT_EQ(rig.X(), 10000);
}

// The same 1 mm line is timed twice, first without and then with the brake output mapped, so that
// the difference is the brake delay and the motion time cancels out.
TEST_F(RealMachineSafetyTest, BrakeDelayOnlyWithTheBrakeOutputMapped)
{
    Settings([](GeneralSettings& g) { g.BrakeDelay = 2.0; });
    int64_t elapsed[2] = {};
    for (int mapped = 0; mapped < 2; ++mapped) {
        Rig rig;
        if (mapped)
            rig.io.assigned.insert(M::BrakeOutput);
        const int64_t before = rig.clock.NowMicros();
        rig.Line(1);
        elapsed[mapped] = rig.clock.NowMicros() - before;
        EXPECT_EQ(rig.X(), 1000);
        // The output state is on in both passes. The mapping decides whether the machine waits,
        // not whether it sets the output.
        EXPECT_TRUE(rig.io.GetOutputState(M::BrakeOutput));
    }
    EXPECT_LT(elapsed[0], 1000000);
    // The delay of 2.0 s is 2000000 microseconds, less 100000 of tolerance. If the unmapped run
    // took 300000, the mapped one would have to take at least 2200000.
    EXPECT_GE(elapsed[1] - elapsed[0], 2000000 - 100000);
}

// Counted from the end of the line, nothing is switched for 4 ticks, the fifth switches two
// outputs, the next 54 are silent and the sixtieth ends the wait. Whether the drives then go off
// depends on the permanent enable and the emergency stop.
TEST_F(RealMachineSafetyTest, NoMotionTimerLowersTheCurrentAndSwitchesTheDrivesOff)
{
    struct Case {
        const char* name;
        bool permanent;
        bool estop;
        bool drivesOff;
    };
    const Case cases[] = {
        {"drives off", false, false, true},
        {"enable permanent", true, false, false},
        {"enable permanent, e-stop", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Settings([&](GeneralSettings& g) { g.EnablePermanent = c.permanent; });
        Rig rig;
        rig.Line(5);
        ASSERT_EQ(rig.machine.Safety().GetDriveState(), P::Active);
        rig.io.Take();
        rig.Ticks(3);
        // Starting the timer again does not prolong it.
        rig.machine.Stop();
        // This is the fourth tick, after a Stop at the third. Had the Stop restarted the count,
        // the switches expected on the next tick would come later and the test would fail.
        rig.Ticks(1);
        EXPECT_TRUE(rig.io.Take().empty());
        rig.Ticks(1);
        EXPECT_EQ(rig.io.Take(), (std::vector<std::string>{"+2", "-18"}));
        EXPECT_EQ(rig.machine.Safety().GetDriveState(), P::Ready);
        // Pressed during the long wait, the emergency stop overrides the permanent enable: at the
        // end of the wait the drives go off all the same.
        if (c.estop)
            rig.io.inputs[P::EstopInput] = true;
        rig.Ticks(54);
        EXPECT_TRUE(rig.io.Take().empty());
        rig.Ticks(1);
        const std::vector<std::string> seen = rig.io.Take();
        // The two enable outputs are expected in opposite states, so a change to one without the
        // other fails here.
        EXPECT_EQ(rig.io.GetOutputState(M::ServoEnableOutput), !c.drivesOff);
        EXPECT_EQ(rig.io.GetOutputState(M::ServoEnableInvertedOutput), c.drivesOff);
        EXPECT_TRUE(rig.io.Switched(seen, "+2"));
        EXPECT_EQ(rig.machine.Safety().GetDriveState(), c.drivesOff ? P::Locked : P::Ready);
        // The timer returns to 0 even when the drives stay enabled, so it does not go on counting
        // after its last step.
        EXPECT_EQ(rig.machine.GetNoMotionTimer(), 0);
    }
}

// Unlocking depends on the drive state: with the door open it does nothing, from rest it runs the
// whole switching-off sequence, and once the door has been opened as expected a second request
// changes nothing.
TEST_F(RealMachineSafetyTest, UnlockDoorSwitchesSpindleCoolantAndDrivesOffFirst)
{
    Settings([](GeneralSettings& g) {
        g.SafetyDoorMode = 1;
        g.EnablePermanent = false;
    });
    Rig rig;
    rig.io.inputs[P::DoorInput1] = true;
    rig.Ticks(1);
    rig.io.Take();
    // Door open (pulled open after the first poll locked it): nothing happens.
    ASSERT_EQ(rig.machine.Safety().GetDriveState(), P::Open);
    rig.machine.UnlockDoor();
    EXPECT_TRUE(rig.io.Take().empty());
    EXPECT_EQ(rig.machine.Safety().GetDriveState(), P::Open);

    rig.io.inputs[P::DoorInput1] = false;
    rig.Line(5);
    // Five ticks after the line bring the drives from Active to Ready, as in the timer test, and
    // leave that step's switches behind to be dropped before the unlock.
    rig.Ticks(5);
    ASSERT_EQ(rig.machine.Safety().GetDriveState(), P::Ready);
    rig.io.Take();
    rig.machine.UnlockDoor();
    // The vector is compared in order. Output 10, which a start switches off to lock the door,
    // must come on last, so the door is not released while something else still has to be switched
    // off.
    EXPECT_EQ(rig.io.Take(), (std::vector<std::string>{"-3", "-4", "-7", "-8", "-1", "+17", "+2", "-18", "+10"}));
    EXPECT_EQ(rig.machine.Safety().GetDriveState(), P::Unlocked);
    // Opening the door now is expected: the door step goes to safe.
    rig.io.inputs[P::DoorInput1] = true;
    rig.Ticks(1);
    EXPECT_EQ(rig.machine.Safety().GetDriveState(), P::Safe);
    rig.machine.UnlockDoor();
    EXPECT_EQ(rig.machine.Safety().GetDriveState(), P::Safe);
}

// The press comes in mid-motion, and the run must end with the emergency stop code and the outputs
// off. The three cases differ in the homing setting, which decides whether the machine still
// counts as homed afterwards.
TEST_F(RealMachineSafetyTest, EmergencyStopMidProgramEndsItWithTheOutputsOff)
{
    struct Case {
        int homeAfterStop;
        bool stall;
    };
    // With the setting at 0 the homed bit survives the stop. With 1 or 2 the stop is taken as a
    // stall and the bit is cleared.
    for (const Case& c : {Case{0, false}, Case{1, true}, Case{2, true}}) {
        SCOPED_TRACE(c.homeAfterStop);
        Settings([&](GeneralSettings& g) {
            g.HomeAfterStop = c.homeAfterStop;
            g.WarnHomeMode = 0;
        });
        Rig rig;
        rig.state.SetModeBit(MsbAllHomed, true);
        // The hook runs as the simulated clock moves on and presses the input once X has passed 10
        // mm, so the stop falls within the 50 mm line whatever the speed.
        rig.clock.hook = [&rig](int) {
            if (rig.X() >= 10 * 1000)
                rig.io.inputs[P::EstopInput] = true;
        };
        rig.Line(50);
        rig.clock.hook = nullptr;
        EXPECT_EQ(rig.runner.errorCode.load(), CodeNumber(ErrorCode::EmergencyStop));
        EXPECT_LT(rig.X(), 50 * 1000);
        EXPECT_TRUE(rig.io.Switched(rig.io.Take(), "all off"));
        // The drives went off with the outputs: the next start switches them on again.
        EXPECT_EQ(rig.machine.Safety().GetDriveState(), P::Locked);
        // The homed bit is cleared when the safety status is updated, not at the stop itself, so
        // this call must come before the bit is read.
        rig.machine.UpdateSafetyStatus();
        EXPECT_EQ(rig.state.GetModeBit(MsbAllHomed), !c.stall);
    }
}

// An emergency stop pressed while the machine waits between polls (the
// queue filling, full, or running out at the end) is acted on within a
// module tick, not after the whole wait: the feed is held at once.
TEST_F(RealMachineSafetyTest, AnEmergencyStopIsActedOnWithinAModuleTick)
{
    for (const double x : {10.0, 150.0, 280.0}) {
        SCOPED_TRACE(x);
        Rig rig;
        // Pressed in the middle of the wait after the module passed x.
        std::atomic<int64_t> pressAt{0};
        // The input compares the clock with the press time and is not a flag set by the hook. The
        // press can thus fall between two hook calls, half a module tick after the one that
        // planned it.
        rig.io.switches = [&](int signal) {
            const int64_t at = pressAt.load();
            return signal == P::EstopInput && at != 0 && rig.clock.now.load() >= at;
        };
        rig.clock.hook = [&](int) {
            if (pressAt.load() == 0 && rig.X() >= x * 1000)
                pressAt = rig.clock.now.load() + FakeMotionModule::TickMicros / 2;
        };
        rig.Line(300);
        rig.clock.hook = nullptr;
        EXPECT_EQ(rig.runner.errorCode.load(), CodeNumber(ErrorCode::EmergencyStop));
        ASSERT_NE(pressAt.load(), 0);
        const std::vector<std::string> commands = rig.m_module.GetCommands();
        const std::vector<int64_t> micros = rig.m_module.GetCommandMicros();
        // The first "Feed 0" marks the moment the feed was held. Its index also selects the time
        // below, because commands and their times are recorded side by side.
        const auto hold = std::find(commands.begin(), commands.end(), "Feed 0");
        ASSERT_NE(hold, commands.end());
        const int64_t after = micros[static_cast<size_t>(hold - commands.begin())] - pressAt.load();
        // A negative value would mean that the feed was held before the press, for some other
        // reason, and the upper bound alone would let that pass.
        EXPECT_GE(after, 0);
        EXPECT_LE(after, FakeMotionModule::TickMicros) << "the feed held " << after << " us after the press";
        EXPECT_LT(rig.X(), 300 * 1000);
    }
}

// Each alarm input has a code of its own, so the run is repeated for both. A shared code or
// swapped inputs would show in the comparison.
TEST_F(RealMachineSafetyTest, AnAlarmInputMidProgramStopsWithItsOwnCode)
{
    for (int input : {P::Alarm1Input, P::Alarm2Input}) {
        SCOPED_TRACE(input);
        Rig rig;
        rig.clock.hook = [&rig, input](int) {
            if (rig.X() >= 10 * 1000)
                rig.io.inputs[static_cast<size_t>(input)] = true;
        };
        rig.Line(50);
        rig.clock.hook = nullptr;
        EXPECT_EQ(rig.runner.errorCode.load(),
                  CodeNumber(input == P::Alarm1Input ? ErrorCode::AlarmInput1 : ErrorCode::AlarmInput2));
        EXPECT_LT(rig.X(), 50 * 1000);
        const auto commands = rig.m_module.GetCommands();
        EXPECT_NE(std::find(commands.begin(), commands.end(), "Stop"), commands.end());
    }
}

// A stall is reported by the safety status and taken just once. The homed bit is cleared with it,
// while the emergency stop goes on refusing motion as long as the input is pressed.
TEST_F(RealMachineSafetyTest, SafetyStatusTakesAStallAndClearsTheHomedState)
{
    Settings([](GeneralSettings& g) {
        g.HomeAfterStop = 2;
        g.WarnHomeMode = 0;
    });
    Rig rig;
    rig.Ticks(1);
    EXPECT_EQ(rig.machine.UpdateSafetyStatus(), SafetyStatus::StatusOk);
    EXPECT_EQ(rig.machine.GetSafetyError(), 0);
    // Set after the first, clean update and before the press, so that the clearing seen below can
    // come from nothing but the stall.
    rig.state.SetModeBit(MsbAllHomed, true);
    rig.io.inputs[P::EstopInput] = true;
    rig.Ticks(1);
    rig.io.Take();
    EXPECT_EQ(rig.machine.UpdateSafetyStatus(), SafetyStatus::StatusEstop);
    EXPECT_EQ(rig.machine.GetSafetyError(), CodeNumber(ErrorCode::EmergencyStop));
    EXPECT_FALSE(rig.state.GetModeBit(MsbAllHomed));
    EXPECT_EQ(rig.io.Take(), (std::vector<std::string>{"-27"}));
    // Taken: asking again clears nothing more.
    rig.state.SetModeBit(MsbAllHomed, true);
    // The bit was set again by hand while the input is still pressed. It survives because the
    // stall has already been taken, so a machine homed anew is not unhomed by the same stop.
    rig.machine.UpdateSafetyStatus();
    EXPECT_TRUE(rig.state.GetModeBit(MsbAllHomed));
    // An E-stop halt refuses motion.
    rig.Line(5);
    EXPECT_EQ(rig.runner.errorCode.load(), CodeNumber(ErrorCode::EmergencyStop));
    EXPECT_EQ(rig.X(), 0);
}

// With the permanent enable the idle timer would leave the drives on, so shutting down has to
// switch them off itself, with the brake first.
TEST_F(RealMachineSafetyTest, ShutDownSwitchesTheDrivesOffEvenWhenEnabledPermanently)
{
    Settings([](GeneralSettings& g) { g.EnablePermanent = true; });
    Rig rig;
    // Replaces the whole set of mapped outputs. The brake has to be in it, because without a
    // mapped brake the machine does not wait for the delay checked below.
    rig.io.assigned = {M::BrakeOutput, M::ServoEnableOutput};
    rig.Line(5);
    ASSERT_EQ(rig.machine.Safety().GetDriveState(), P::Active);
    rig.machine.Shutdown();
    // Drops the switches made by Shutdown, so that the record compared next belongs to
    // ShutdownDrives alone.
    rig.io.Take();
    const int64_t before = rig.clock.NowMicros();
    rig.machine.ShutdownDrives();
    EXPECT_EQ(rig.io.Take(), (std::vector<std::string>{"-1", "+17", "+2", "-18"}));
    EXPECT_FALSE(rig.io.GetOutputState(M::BrakeOutput)) << "the brake holds first";
    // The delay is set in seconds and the clock counts microseconds, hence the factor. Reading the
    // setting back keeps the check right if its default changes.
    EXPECT_GE(rig.clock.NowMicros() - before, static_cast<int64_t>(TheGeneralSettings()->BrakeDelay * 1e6));
    EXPECT_EQ(rig.machine.Safety().GetDriveState(), P::Locked);
    EXPECT_EQ(rig.machine.GetNoMotionTimer(), 0);
}

// The brake must hold before the drives let go, or an axis could drop in between. The test samples
// both outputs during the delay, because their final states would not show the order.
TEST_F(RealMachineSafetyTest, TheBrakeStaysEngagedThroughItsDelayBeforeTheDrivesGoOff)
{
    Settings([](GeneralSettings& g) {
        g.EnablePermanent = false;
        g.BrakeDelay = 0.5;
    });
    Rig rig;
    rig.io.assigned = {M::BrakeOutput, M::ServoEnableOutput};
    rig.Line(5);
    ASSERT_TRUE(rig.io.GetOutputState(M::BrakeOutput)) << "released while the drives run";
    std::atomic<int> released{0};
    std::atomic<int> engaged{0};
    rig.clock.hook = [&](int) {
        // Sampled on every sleep of the brake delay, while the drives are still on.
        if (rig.io.GetOutputState(M::ServoEnableOutput))
            ++(rig.io.GetOutputState(M::BrakeOutput) ? released : engaged);
    };
    // Enough ticks to take the idle timer to its drives-off step, where the brake delay is waited
    // out and the hook takes its samples.
    rig.Ticks(M::DrivesOffTicks);
    rig.clock.hook = nullptr;
    EXPECT_EQ(rig.machine.Safety().GetDriveState(), P::Locked);
    EXPECT_FALSE(rig.io.GetOutputState(M::ServoEnableOutput));
    // A delay of 0.5 s in steps of 50 ms is 10 sleeps, and the drives must still be on at each of
    // them to be counted.
    EXPECT_GE(engaged.load(), 10) << "0.5 s of 50 ms steps";
    // A sleep with the drives on and the brake still released would be counted here, so zero shows
    // that the brake was engaged before the wait began.
    EXPECT_EQ(released.load(), 0);
}

namespace {

// The interpreter on the machine of a rig, with an end macro of its own.
class RunEndStopTest : public RealMachineSafetyTest {
protected:
    // The macro folder is shared by the whole process, so the previous one is saved before the
    // assertion that can end this method: GoogleTest calls TearDown even after a failed SetUp. The
    // program written here is a single 20 mm move at 3000 mm/min, which is 50 mm/s, followed by
    // M30.
    void SetUp() override
    {
        RealMachineSafetyTest::SetUp();
        ErrorTable::Register();
        m_previousMacros = Utils::GetMacroFolder();
        ASSERT_TRUE(m_folder.Create("dz-run-end-stop-"));
        Utils::SetMacroFolder(m_folder.Path());
        m_program = m_folder.Path() + "/program.nc";
        std::ofstream(m_program) << "%\nG90 G1 X20 F3000\nM30\n";
    }
    void TearDown() override { Utils::SetMacroFolder(m_previousMacros); }

    // Opening the stream replaces an earlier macro, so a test can call this again. The stream is a
    // temporary and closes at the end of the statement, so the text is on disk before a run reads
    // it.
    void EndMacro(const std::string& text) { std::ofstream(m_folder.Path() + "/PrgEnd.txt") << "%\n" << text; }

    // Joins the parser, program runner, I/O, fake module and machine for one run. A test builds a
    // new one per case, so clock, position and poll count start afresh.
    struct Machine {
        explicit Machine(UiMessageQueue& messages) : runner(&parser, &messages)
        {
            // The drives of X, Y and Z report ready before the worker starts, so that no run here
            // is refused for a missing servo.
            for (int axis = 0; axis < 3; ++axis)
                io.inputs[static_cast<size_t>(P::ServoReadyInput + axis)] = true;
            machine.SetMachineState(&state);
            machine.SetIo(&io);
            machine.SetSignals(&io);
            machine.SetServoReadyFlags(false, false);
            // EXPECT is used because GoogleTest's fatal assertions return from the function and
            // cannot be used in a constructor.
            EXPECT_TRUE(machine.Connect(6, 512));
            EXPECT_TRUE(machine.StartThread());
        }
        // The machine holds pointers to the state, I/O and runner beside it, so it is shut down
        // before those members are destroyed.
        ~Machine() { machine.Shutdown(); }

        // The file is loaded and the parser bound to the machine before the run starts. RunProgram
        // returns while the run is still going, so the loop waits for the machine to be idle.
        void Run(const std::string& program, UiMessageQueue& messages)
        {
            parser.LoadMainFile(program);
            parser.Bind(&machine, &state, &messages);
            parser.SetProgressHook(&machine);
            machine.RunProgram();
            while (machine.IsBusy())
                std::this_thread::yield();
            // Read before the chain is synced, so that polls made after the run are not counted as
            // looks the run itself took.
            pollsInRun = io.polls.load();
            machine.SyncChain();
        }
        int32_t X() { return module.GetCounts()[0]; }

        // The order of these members matters: the module takes the clock, the runner the parser,
        // and the machine takes the runner, module and clock, so each is built before what uses it
        // and destroyed after it.
        SteppingClock clock;
        int pollsInRun = 0; // the inputs the run itself read
        FakeMotionModule module{clock, 512};
        MachineState state{"Real"};
        GCodeParser parser;
        ParserProgramRunner runner;
        MachineIo io;
        RigMachine machine{&runner, module, clock};
    };

    TempFolder m_folder;
    std::string m_program;
    std::string m_previousMacros;
};

} // namespace

// A machine stop while the end macro moves or dwells is no error of the
// macro's own: the run ends with the stop's code and text, the module is
// halted, and the run does not count as completed.
TEST_F(RunEndStopTest, AMachineStopWhileTheEndMacroRunsEndsTheRunWithIt)
{
    enum class Fault { Estop, Alarm, ModuleEstop, LinkLost };
    struct Case {
        const char* name;
        Fault fault;
        bool inDwell; // else during the macro's move
        ErrorCode code;
    };
    const Case cases[] = {
        {"e-stop input, move", Fault::Estop, false, ErrorCode::EmergencyStop},
        {"e-stop input, dwell", Fault::Estop, true, ErrorCode::EmergencyStop},
        {"alarm input, move", Fault::Alarm, false, ErrorCode::AlarmInput1},
        {"the module's e-stop, dwell", Fault::ModuleEstop, true, ErrorCode::EmergencyStop},
        {"link lost, dwell", Fault::LinkLost, true, ErrorCode::NetworkError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The program ends at X 20, so the macro first moves on to X 100 and then dwells for 2 s.
        // This gives the hook a move and a wait to place the fault in.
        EndMacro("G90 G1 X100 F3000\nG4 P2\n");
        Machine m(m_context.UiMessages());
        std::atomic<int64_t> reached{0};
        m.clock.hook = [&](int) {
            // During the move the fault comes from 60 mm on, a position the program's own 20 mm
            // cannot reach, so the macro must be running. For the dwell it comes 500000
            // microseconds after X reached 100 mm, a quarter of the way into the 2 s.
            if (m.X() < (c.inDwell ? 100000 : 60000))
                return;
            if (reached.load() == 0)
                reached = m.clock.now.load();
            if (c.inDwell && m.clock.now.load() < reached.load() + 500000)
                return;
            switch (c.fault) {
            case Fault::Estop:
                m.io.inputs[P::EstopInput] = true;
                break;
            case Fault::Alarm:
                m.io.inputs[P::Alarm1Input] = true;
                break;
            case Fault::ModuleEstop:
                m.module.SetStatus(0x2);
                break;
            case Fault::LinkLost:
                m.module.SetLinkUp(false);
                break;
            }
        };
        m.Run(m_program, m_context.UiMessages());
        m.clock.hook = nullptr;
        EXPECT_EQ(m.runner.GetErrorCode(), CodeNumber(c.code)) << m.runner.GetMessageText();
        EXPECT_NE(m.runner.GetMessageText().find(Error_t(c.code).GetText()), std::string::npos)
            << m.runner.GetMessageText();
        EXPECT_NE(m.runner.GetStopReason(), 0) << "ended as a stop, not as the program's end";
        EXPECT_TRUE(m.machine.GetState() & BackEnd::StateEndedError);
        if (!c.inDwell) {
            EXPECT_LT(m.X(), 100000) << "the macro's move was cut short";
        }
        // With the link down the machine cannot reach the module to clear its queue, so the level
        // is not checked in that case.
        if (c.fault != Fault::LinkLost) {
            EXPECT_EQ(m.module.GetLevel(), 0) << "nothing left queued";
        }
    }
}

// An emergency stop pressed at any time while a run ends (its last move,
// the run-out, the end macro's dwell, the wind-down) ends it with the stop's
// code as long as the run still waited past the press; only a press after
// the run's last look at the machine may leave it completed.
TEST_F(RunEndStopTest, AnEmergencyStopNearTheEndIsNeverLostInACompletedRun)
{
    // The pass without a macro comes first, when there is no file to delete. The remove call then
    // just returns false.
    for (const bool macro : {false, true}) {
        SCOPED_TRACE(macro ? "with an end macro" : "without");
        if (macro)
            EndMacro("G4 P0.2\n");
        else
            std::filesystem::remove(m_folder.Path() + "/PrgEnd.txt");
        // How long the run takes without a press.
        int64_t length = 0;
        {
            // A run without a press gives the length from which the press times are laid out. It
            // has its own scope, so this machine is gone before the next ones are built.
            Machine m(m_context.UiMessages());
            const int64_t start = m.clock.now.load();
            m.Run(m_program, m_context.UiMessages());
            ASSERT_EQ(m.runner.GetErrorCode(), 0) << m.runner.GetMessageText();
            length = m.clock.now.load() - start;
        }
        int stopped = 0, completed = 0;
        // The press moves in steps of 2.5 ms from 300 ms before the measured end to 20 ms past it,
        // which makes 129 runs. The 300 ms cover the macro's dwell of 0.2 s and the end of the
        // last move.
        for (int64_t at = length - 300000; at <= length + 20000; at += 2500) {
            SCOPED_TRACE(at);
            Machine m(m_context.UiMessages());
            const int64_t press = m.clock.now.load() + at;
            m.io.switches = [&](int signal) { return signal == P::EstopInput && m.clock.now.load() >= press; };
            m.Run(m_program, m_context.UiMessages());
            const int32_t code = m.runner.GetErrorCode();
            // The clock after the run decides which outcome is due, not the measured length: if
            // the run lasted past the press it has to report the stop, otherwise it has to be
            // complete.
            if (m.clock.now.load() >= press) {
                ++stopped;
                EXPECT_EQ(code, CodeNumber(ErrorCode::EmergencyStop)) << m.runner.GetMessageText();
                EXPECT_NE(m.runner.GetMessageText().find(Error_t(ErrorCode::EmergencyStop).GetText()),
                          std::string::npos)
                    << m.runner.GetMessageText();
            } else {
                ++completed;
                EXPECT_EQ(code, 0) << m.runner.GetMessageText();
            }
        }
        // About 120 of the 129 presses fall before the measured end, so 50 is a loose bound.
        // Together with the next check it makes sure both outcomes were really tested.
        EXPECT_GT(stopped, 50);
        EXPECT_GT(completed, 0);
    }
}

// The same at each look the run takes at the machine once its program's lines
// are over (the end handling, the end macro, the wind-down), where no time
// passes between looks: a run that read the pressed input ends with it.
TEST_F(RunEndStopTest, AnEmergencyStopReadAtAnyLookAfterTheLastLineEndsTheRun)
{
    for (const bool macro : {false, true}) {
        SCOPED_TRACE(macro ? "with an end macro" : "without");
        if (macro)
            EndMacro("M5\nM9\n");
        else
            std::filesystem::remove(m_folder.Path() + "/PrgEnd.txt");
        int stopped = 0;
        bool completed = false;
        // n is the number of polls between the start of the end handling and the press. It grows
        // until a run finishes without reaching that poll, and the limit of 100 keeps the loop
        // from running on if that does not happen.
        for (int n = 0; n < 100 && !completed; ++n) {
            SCOPED_TRACE(n);
            Machine m(m_context.UiMessages());
            std::atomic<int> endBegan{0}; // the poll at which the end handling began
            m.io.switches = [&](int signal) {
                if (signal != P::EstopInput)
                    return false;
                // The first look at the stop input in the end macro's run mode fixes the starting
                // poll. If that is poll 40 and n is 3, the input reads as pressed from poll 43 on.
                if (endBegan.load() == 0 && m.machine.GetRunMode() == RunMode::EndMacro)
                    endBegan = m.io.polls.load();
                return endBegan.load() != 0 && m.io.polls.load() >= endBegan.load() + n;
            };
            m.Run(m_program, m_context.UiMessages());
            ASSERT_NE(endBegan.load(), 0);
            // Compares the polls the run itself made with the poll of the press. With the press at
            // poll 43, a run that made 45 has read it and must end with the stop, while one that
            // made 42 must be complete.
            if (m.pollsInRun >= endBegan.load() + n) {
                ++stopped;
                EXPECT_EQ(m.runner.GetErrorCode(), CodeNumber(ErrorCode::EmergencyStop)) << m.runner.GetMessageText();
                EXPECT_NE(m.runner.GetMessageText().find(Error_t(ErrorCode::EmergencyStop).GetText()),
                          std::string::npos)
                    << m.runner.GetMessageText();
            } else {
                completed = true;
                EXPECT_EQ(m.runner.GetErrorCode(), 0) << m.runner.GetMessageText();
            }
        }
        // Reaching a completed run shows that the presses went through the whole end of the run,
        // up to its last poll, and did not just stop at the loop's limit.
        EXPECT_TRUE(completed);
        EXPECT_GT(stopped, 0);
    }
}
