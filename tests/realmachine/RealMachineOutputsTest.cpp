/*
 * Runs short motion programs through the real-machine back-end against a fake controller and
 * checks when and how spindle, PWM, switched outputs and torch-height control reach it. A test
 * edits the settings first and then builds its Rig, because some values, such as the laser bias,
 * are sent at connection. Run feeds lines and state commands to the machine. The fake module logs
 * each command in the order sent and, for the queue-synced records, the axis counts at which they
 * took effect. The tests compare these two logs with the program, so a record at the wrong place
 * fails even if the final output state is right.
 */
#include "realmachine/RealMachine.h"

#include "app/AppContext.h"
#include "driver/ThcSettings.h"
#include "foundation/FakeClock.h"
#include "interpreter/MachineState.h"
#include "interpreter/MachineStateBit.h"
#include "interpreter/StateCmd.h"
#include "parameters/GeneralSettings.h"
#include "parameters/MachineKinds.h"
#include "parameters/SettingsStore.h"
#include "parameters/SysVar.h"
#include "realmachine/MachineRig.h"
#include "realmachine/StreamingMachine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// An integer copy of the scale, so that expected positions compare exactly with the module's int32
// counts and print without decimals in the "@" texts.
constexpr int32_t PerMm = static_cast<int32_t>(StreamingMachine::CountsPerMm);

class RealMachineOutputsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Travel runs from -1000 to 1000 mm, wide enough that no move in these tests meets a
        // limit.
        StreamingMachine::Configure(m_context, -1000, 1000, false, false);
        Settings([](GeneralSettings& g) {
            // These four values give the line behind the PWM figures below: duty = 10 + (S - 1000)
            // × 80 / 20000. S 11000 gives 50 %, S 6000 gives 30 %.
            g.MinS = 1000;
            g.MaxS = 21000;
            g.MinPwmDuty = 10;
            g.MaxPwmDuty = 90;
        });
    }
    // An edit changes just the fields it names and lasts for the rest of the test, over several
    // rigs too. A loop that builds a rig per case therefore has to set its field on each pass.
    void Settings(const std::function<void(GeneralSettings&)>& edit) { m_context.Settings().EditGeneralSettings(edit); }

    FakeClock m_appClock;
    // Built from m_appClock, so it must stay declared after it: members are constructed in the
    // order of declaration.
    AppContext m_context{m_appClock};
};

StateCmd Output(int signal, bool on)
{
    // The switching level travels in the flag; the number in the command is the output's signal.
    StateCmd c('O', signal);
    c.flag = on;
    return c;
}

StateCmd M(int number)
{
    return StateCmd('M', number);
}

// The queue-synced records the controller executed, with the X count it stood at.
std::vector<std::string> Executed(FakeMotionModule& module, const std::string& prefix)
{
    // A record matches when it begins with the prefix, so "Output" also catches the "Outputs" word
    // and an empty prefix takes all records. The text after "@" is the first axis in counts: 10 mm
    // reads "@10000".
    std::vector<std::string> seen;
    for (const FakeMotionModule::Executed& e : module.GetExecuted())
        if (e.record.rfind(prefix, 0) == 0)
            seen.push_back(e.record + " @" + std::to_string(e.counts[0]));
    return seen;
}

} // namespace

TEST_F(RealMachineOutputsTest, ProgramOutputsSwitchWhenTheAxesReachTheirLine)
{
    Rig rig;
    // Output 8 is made one the controller can switch from its own queue, so motion need not drain
    // before it.
    rig.io.queued = {8};
    rig.Run([](FrontEnd& f) {
        LineTo(f, 10);
        f.AddCmd(Output(8, true));
        LineTo(f, 20);
        LineTo(f, 25);
        f.AddCmd(Output(8, false));
        LineTo(f, 30);
    });
    ASSERT_EQ(rig.runner.errorCode.load(), 0);
    EXPECT_EQ(Executed(rig.m_module, "Output"),
              (std::vector<std::string>{"Output 8 on @" + std::to_string(10 * PerMm),
                                        "Output 8 off @" + std::to_string(25 * PerMm)}));
    // Each record sits in the queue between the last position before it and the first after it.
    const auto sent = rig.m_module.GetSent();
    for (const FakeMotionModule::Executed& e : rig.m_module.GetExecuted()) {
        // The references are compared by their signed 16-bit difference, which stays right when
        // the counter wraps: 2 - 65534 becomes 4 and counts as later. This holds while the two are
        // less than 32768 apart.
        const auto after = std::find_if(sent.begin(), sent.end(), [&](const FakeMotionModule::Sent& s) {
            return static_cast<int16_t>(s.reference - e.reference) > 0;
        });
        // Guards the std::prev below, which has no valid result at the first element.
        ASSERT_NE(after, sent.begin());
        ASSERT_NE(after, sent.end()) << e.record;
        EXPECT_EQ(std::prev(after)->counts[0], e.counts[0]) << e.record;
        EXPECT_GT(after->counts[0], e.counts[0]) << e.record;
    }
    // A standstill velocity follows the output; the next move sends its own velocity again.
    const auto commands = rig.m_module.GetCommands();
    const auto on = std::find(commands.begin(), commands.end(), "Output 8 on");
    ASSERT_NE(on, commands.end());
    ASSERT_NE(on + 1, commands.end());
    EXPECT_EQ(*(on + 1), "Velocity 0");
    // The search starts behind the standstill velocity, so a velocity sent for the first line
    // cannot satisfy it.
    EXPECT_TRUE(std::any_of(on + 2, commands.end(),
                            [](const std::string& c) { return c.rfind("Velocity ", 0) == 0 && c != "Velocity 0"; }));
    EXPECT_EQ(rig.m_module.GetUnderruns(), 0);
    EXPECT_EQ(rig.X(), 30 * PerMm);
}

TEST_F(RealMachineOutputsTest, AnOutputOfAnotherModuleWaitsForTheWholeQueue)
{
    Rig rig;
    rig.io.otherModule = {30};
    // Both start at -1, a value neither a queue level nor the expected position has, so a callback
    // that is not called fails the checks below.
    int levelSeen = -1;
    int32_t xSeen = -1;
    // Takes level and position at the moment of switching. After the run both would show the end
    // of the second line and say nothing about the wait.
    rig.io.onOtherModule = [&](int, bool) {
        levelSeen = rig.m_module.GetLevel();
        xSeen = rig.X();
    };
    rig.Run([](FrontEnd& f) {
        LineTo(f, 40);
        f.AddCmd(Output(30, true));
        LineTo(f, 45);
    });
    ASSERT_EQ(rig.runner.errorCode.load(), 0);
    EXPECT_EQ(levelSeen, 0);
    EXPECT_EQ(xSeen, 40 * PerMm);
    EXPECT_TRUE(rig.io.GetOutputState(30));
    EXPECT_EQ(rig.X(), 45 * PerMm);
}

TEST_F(RealMachineOutputsTest, SpindleSpeedAndDirectionSetThePwmAtTheirPlaceInTheProgram)
{
    struct Case {
        const char* name;
        double speed;
        int direction; // 3, 4 or 0 for none
        bool invert;
        double toolMax;
        const char* duty; // as the controller is sent it
        bool on;          // the PWM output's state
    };
    // A few duties traced: S 500 lies below MinS but follows the same line, 10 - 500 × 0.004 = 8.
    // S 50000 would pass 90 and is held there. A tool limit of 6000 cuts S 15000 down to 6000,
    // which gives 30; a limit of 0 does not restrict. Inverted, the duty sent is 100 minus the
    // value, so 50 stays 50 and standstill becomes 100.
    const Case cases[] = {
        {"half way", 11000, 3, false, 0, "50", true},
        {"counter-clockwise alike", 11000, 4, false, 0, "50", true},
        {"no direction", 11000, 0, false, 0, "0", false},
        {"below 0.1", 0.05, 3, false, 0, "0", false},
        {"below MinS on the same line", 500, 3, false, 0, "8", true},
        {"above MaxS", 50000, 3, false, 0, "90", true},
        {"inverted", 11000, 3, true, 0, "50", true},
        {"inverted off", 0, 3, true, 0, "100", false},
        {"tool limit", 15000, 3, false, 6000, "30", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written for each case, also when false, since the settings outlive the rig of the case
        // before.
        Settings([&](GeneralSettings& g) { g.InvertPwm = c.invert; });
        Rig rig;
        rig.Run([&](FrontEnd& f) {
            LineTo(f, 5);
            f.SetMaxRpm(c.toolMax);
            // The speed comes before the direction, so the final duty is known only once M3 or M4
            // has been taken. That is why the check counts from the end of the log.
            f.AddCmd(S(c.speed));
            if (c.direction != 0)
                f.AddCmd(M(c.direction));
            LineTo(f, 10);
            f.AddCmd(M(5));
        });
        ASSERT_EQ(rig.runner.errorCode.load(), 0);
        const auto pwm = Executed(rig.m_module, "Pwm");
        // Needed before the index size() - 2, which would wrap around on an unsigned size below 2.
        ASSERT_GE(pwm.size(), 2u);
        const std::string off = c.invert ? "Pwm 100 0" : "Pwm 0 0";
        // The last set before the second line carries the speed; M5 ends it at the line's end.
        EXPECT_EQ(pwm[pwm.size() - 2], std::string("Pwm ") + c.duty + " 0 @" + std::to_string(5 * PerMm));
        EXPECT_EQ(pwm.back(), off + " @" + std::to_string(10 * PerMm));
        EXPECT_FALSE(rig.io.GetOutputState(RealMachine::PwmOutput)) << "M5";
        EXPECT_EQ(rig.m_module.GetUnderruns(), 0);
    }
}

TEST_F(RealMachineOutputsTest, ASpeedBeyondTheToolsLimitResetsTheSpindleOverride)
{
    Rig rig;
    // The override goes to the controller as a command of its own, "Spindle 120", and is not
    // multiplied into the PWM duty.
    rig.machine.SetSpindleOverride(120);
    rig.Run([](FrontEnd& f) {
        f.SetMaxRpm(12000);
        f.AddCmd(S(15000));
        f.AddCmd(M(3));
    });
    ASSERT_EQ(rig.runner.errorCode.load(), 0);
    EXPECT_EQ(rig.machine.GetSpindleOverride(), 100.0);
    const auto commands = rig.m_module.GetCommands();
    const auto raised = std::find(commands.begin(), commands.end(), "Spindle 120");
    ASSERT_NE(raised, commands.end());
    // Counting starts at the raised override, so a "Spindle 100" sent before it does not count;
    // exactly one reset must follow.
    EXPECT_EQ(std::count(raised, commands.end(), "Spindle 100"), 1);
    // 12000 of 1000..21000 on the 10..90 % line.
    EXPECT_EQ(Executed(rig.m_module, "Pwm").back(), "Pwm 54 0 @0");
}

TEST_F(RealMachineOutputsTest, PwmAndOutputCommandsFromTheGuiGoThroughTheWorker)
{
    // With inversion the value 40 is sent as 60 and the value 0 as 100, while GetOutputState still
    // goes by the value asked for: off at 0 although the controller gets 100.
    Settings([](GeneralSettings& g) { g.InvertPwm = true; });
    Rig rig;
    rig.io.queued = {3};
    rig.io.Take();
    rig.machine.SetSignalValue(RealMachine::PwmOutput, 40);
    EXPECT_TRUE(rig.machine.GetOutputState(RealMachine::PwmOutput));
    rig.machine.SetSignal(3, true);
    rig.machine.SetSignalValue(RealMachine::PwmOutput, 0);
    EXPECT_FALSE(rig.machine.GetOutputState(RealMachine::PwmOutput));
    rig.machine.SetSignal(RealMachine::PwmOutput, true);
    rig.machine.QueueSetOutput(3, false);
    // The empty prefix collects all records, so an additional one would fail as well. Output 3
    // going off is missing here because it is not sent as a queued record.
    EXPECT_EQ(Executed(rig.m_module, ""),
              (std::vector<std::string>{"Pwm 60 0 @0", "Output 3 on @0", "Pwm 100 0 @0", "Pwm 100 fly 0 @0"}));
    const auto commands = rig.m_module.GetCommands();
    // Only the on-the-fly PWM goes without a standstill velocity behind it.
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.back(), "Pwm 100 fly 0");
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "UBufOutput 3 off"), 0) << "the I/O side sends it";
    std::vector<std::string> three;
    for (const std::string& s : rig.io.Take())
        if (s == "+3" || s == "-3")
            three.push_back(s);
    EXPECT_EQ(three, (std::vector<std::string>{"+3", "-3"}));
}

TEST_F(RealMachineOutputsTest, TheLaserBiasIsTheControllersFirstParameter)
{
    // Has to come before the Rig: the first parameter goes out while it connects.
    Settings([](GeneralSettings& g) {
        g.MachineType = MachineKinds::LaserEngraver;
        g.LaserBias = 40;
    });
    Rig rig;
    // At connection: "LaserBias" / 100 of "LaserBias" in 1/655.35 %.
    const auto commands = rig.m_module.GetCommands();
    // 40 / 100 of 40 % is 16 %, and 16 × 655.35 = 10485.6, cut to 10485.
    EXPECT_NE(std::find(commands.begin(), commands.end(), "Parameter 0 10485"), commands.end());
    // A factor above 1 is held at 1, so 2.0 sends the full bias, 40 × 655.35 = 26214. A negative
    // factor sends -1 instead of a scaled value.
    rig.machine.UpdatePwm(2.0);
    rig.machine.UpdatePwm(-0.5);
    const auto after = rig.m_module.GetCommands();
    EXPECT_EQ(std::vector<std::string>(after.end() - 2, after.end()),
              (std::vector<std::string>{"Parameter 0 26214", "Parameter 0 -1"}));
}

TEST_F(RealMachineOutputsTest, TorchHeightControlSetUpAndItsVoltageScales)
{
    Settings([](GeneralSettings& g) {
        g.MachineType = MachineKinds::PlasmaCutter;
        g.ThcDivider = 50;
        g.ThcGain = 2;
        g.ThcDeadband = 3;
    });
    Rig rig;
    // Capability, arc signal and automatic mode are all set before the run, because M46 takes up
    // the mode when it builds its settings: autoMode is 1 in the first record.
    rig.machine.SetThcCapable(true);
    rig.state.SetModeBit(MsbArcOk, true);
    rig.machine.Thc().SetAutoMode(true);
    // What the controller measured in automatic mode.
    const int32_t measured = 2048;
    // Stands in for the controller's measurement. It must be there before M47, which reads it to
    // form the new target voltage.
    rig.m_module.SetParameter(RealMachine::ThcVoltageParameter, &measured, 1);
    rig.Run([](FrontEnd& f) {
        StateCmd on = M(46);
        on.arg = 120;
        // The limits are given upper first, 2 and then -5; the record must still hold -5000 counts
        // as the lower and 2000 as the upper one.
        on.argB = 2;
        on.argC = -5;
        f.AddCmd(on);
        LineTo(f, 10);
        f.AddCmd(M(47));
    });
    ASSERT_EQ(rig.runner.errorCode.load(), 0);
    const auto thc = rig.m_module.GetThcSettings();
    // One record for M46 and one for M47. The assertion stops the test before thc[0] and thc[1]
    // are read from a shorter list.
    ASSERT_EQ(thc.size(), 2u);
    EXPECT_TRUE(thc[0].on);
    EXPECT_EQ(thc[0].axis, 2);
    EXPECT_EQ(thc[0].setVoltage, 120.0);
    EXPECT_EQ(thc[0].divider, 50.0);
    EXPECT_EQ(thc[0].gain, 2.0);
    EXPECT_EQ(thc[0].deadBand, 3.0);
    EXPECT_EQ(thc[0].lowerLimit, -5 * PerMm) << "the limits in order";
    EXPECT_EQ(thc[0].upperLimit, 2 * PerMm);
    // Speed and acceleration go in steps, the limits in counts.
    EXPECT_EQ(thc[0].velocity, 100.0 * StreamingMachine::Resolution);
    EXPECT_EQ(thc[0].acceleration, 1000 * StreamingMachine::Resolution);
    EXPECT_EQ(thc[0].autoMode, 1);
    EXPECT_FALSE(thc[1].on);
    // Switched off in automatic mode: the measured voltage (in 1/409.6 of the divider) is the target.
    EXPECT_DOUBLE_EQ(rig.machine.GetThcVoltage(), 50.0 * 2048 / 409.6);
    EXPECT_DOUBLE_EQ(rig.state.GetLetterIndexVar('#', 981), 250.0);
    EXPECT_FALSE(rig.machine.Thc().GetAutoMode());

    // Resetting a spindle override of 80 % takes it into the target: 200 V sent as 200 / 50 × 409.6.
    rig.machine.SetSpindleOverride(80);
    rig.machine.ResetSpindleOverride();
    EXPECT_DOUBLE_EQ(rig.machine.GetThcVoltage(), 200.0);
    const auto commands = rig.m_module.GetCommands();
    EXPECT_NE(std::find(commands.begin(), commands.end(), "Parameter 4 1638"), commands.end());
    EXPECT_EQ(commands.back(), "Spindle 100");
}

// Switched on, the torch-height control learns the velocity of the cut that
// follows (parameter 5, in the module's velocity encoding): once per
// activation, not on later velocity changes nor while it is off.
TEST_F(RealMachineOutputsTest, TorchHeightControlLearnsTheCutVelocityOncePerActivation)
{
    Settings([](GeneralSettings& g) { g.MachineType = MachineKinds::PlasmaCutter; });
    Rig rig;
    rig.machine.SetThcCapable(true);
    rig.state.SetModeBit(MsbArcOk, true);
    rig.Run([](FrontEnd& f) {
        // One command object serves both activations, so they differ only in the cut behind them:
        // 40 in the first, 35 in the second. The line at 30 checks a velocity change while on, the
        // line at 20 a move while off.
        StateCmd on = M(46);
        on.arg = 120;
        f.AddCmd(on);
        f.AddLine(RigPoint(10, 0), 40, false, nullptr, false);
        f.AddLine(RigPoint(20, 5), 30, false, nullptr, false);
        f.AddCmd(M(47));
        f.AddLine(RigPoint(25, 5), 20, false, nullptr, false);
        f.AddCmd(on);
        f.AddLine(RigPoint(30, 5), 35, false, nullptr, false);
        f.AddCmd(M(47));
    });
    ASSERT_EQ(rig.runner.errorCode.load(), 0);
    const auto commands = rig.m_module.GetCommands();
    std::vector<std::pair<double, std::string>> told; // the velocity before, the parameter record
    double velocity = 0.0;
    // Replays the commands in order and remembers the latest velocity, so each parameter 5 record
    // is paired with the velocity in force when it was sent. The blank at the end of the prefix
    // keeps numbers such as 50 out.
    for (const std::string& c : commands) {
        if (c.rfind("Velocity ", 0) == 0)
            velocity = std::stod(c.substr(9));
        else if (c.rfind("Parameter 5 ", 0) == 0)
            told.emplace_back(velocity, c);
    }
    ASSERT_EQ(told.size(), 2u) << "one per activation";
    for (const auto& [v, record] : told) {
        EXPECT_GT(v, 0.0) << record;
        EXPECT_EQ(record, "Parameter 5 " + std::to_string(rig.m_module.VelocityToRaw(v)));
    }
    EXPECT_NE(told[0].first, told[1].first) << "each activation's own cut";
}

TEST_F(RealMachineOutputsTest, ALostArcStopsAPlasmaCutWithItsOwnErrorUntilTheTorchIsOff)
{
    Settings([](GeneralSettings& g) { g.MachineType = MachineKinds::PlasmaCutter; });
    Rig rig;
    rig.machine.SetThcCapable(true);
    Rig* r = &rig;
    std::atomic<bool> lit{false}; // the arc burns anywhere
    // Else the arc holds up to X 5.
    rig.io.switches = [r, &lit](int signal) {
        return signal == RealMachine::ArcOkInput && (lit.load() || r->X() < 5 * PerMm);
    };
    rig.io.queued = {3};
    rig.Run([](FrontEnd& f) {
        f.AddCmd(M(3));
        f.AddCmd(StateCmd('m', 3));
        LineTo(f, 20);
    });
    EXPECT_EQ(rig.runner.errorCode.load(), static_cast<int>(ErrorCode::ArcSignalLost));
    EXPECT_LT(rig.X(), 20 * PerMm);
    EXPECT_FALSE(rig.io.Switched(rig.io.Take(), "all off")) << "the machine keeps its outputs";

    // With the torch off the arc is no longer watched.
    lit = true;
    rig.Run([&lit](FrontEnd& f) {
        f.AddCmd(M(5));
        // The arc goes out only after M5 has been handed over; the move to 30 then runs without an
        // arc signal and must not stop.
        lit = false;
        LineTo(f, 30);
    });
    EXPECT_EQ(rig.runner.errorCode.load(), 0);
    EXPECT_EQ(rig.X(), 30 * PerMm);
    EXPECT_FALSE(rig.io.arcStop.load());
}

TEST_F(RealMachineOutputsTest, TheToolUseTimeRunsFromSpindleOnToSpindleOff)
{
    Rig rig;
    rig.state.SetVar(SysVar::ToolMaxLife, 100.0); // the tool's life is accounted
    // Set through the class, not through this rig's state, so the test starts from zero whatever
    // ran before it.
    MachineState::SetToolUseTime(0.0);
    rig.Run([this](FrontEnd& f) {
        f.AddCmd(M(3));
        LineTo(f, 5);
        f.AddCmd(M(4)); // a change of direction keeps it running
        // The application clock moves only here and below, so the result is exact: 120 s with the
        // spindle on are 2.0 minutes, and the 60 s after M5 add nothing.
        m_appClock.AdvanceMicros(120'000'000);
        LineTo(f, 10);
        f.AddCmd(M(5));
        m_appClock.AdvanceMicros(60'000'000);
    });
    ASSERT_EQ(rig.runner.errorCode.load(), 0);
    EXPECT_DOUBLE_EQ(rig.state.GetToolUseTime(), 2.0);
}

TEST_F(RealMachineOutputsTest, AnOutputDroppedWithTheQueueGoesOutAgainWithTheWord)
{
    Rig rig;
    rig.io.queued = {8};
    Rig* r = &rig;
    std::atomic<bool> stopped{false};
    // The controller stops on its own while the output still waits in its queue.
    rig.clock.hook = [r, &stopped](int) {
        const auto commands = r->m_module.GetCommands();
        const bool queued = std::find(commands.begin(), commands.end(), "Output 8 on") != commands.end();
        if (queued && r->X() < 40 * PerMm && !stopped.exchange(true))
            r->m_module.StopMotion();
    };
    rig.Run([](FrontEnd& f) {
        LineTo(f, 50);
        f.AddCmd(Output(8, true));
    });
    // The hook refers to stopped, which is destroyed before the rig, so it has to go first.
    rig.clock.hook = nullptr;
    ASSERT_TRUE(stopped.load());
    EXPECT_TRUE(Executed(rig.m_module, "Output 8").empty()) << "dropped with the queue";
    const auto word = Executed(rig.m_module, "Outputs");
    ASSERT_EQ(word.size(), 1u);
    // Output 8 is bit 8 of the word, 1 << 8 = 256. Just the beginning is compared, as the place of
    // the stop is not fixed.
    EXPECT_EQ(word[0].rfind("Outputs 256 @", 0), 0u) << word[0];
    EXPECT_TRUE(rig.io.GetOutputState(8));
}

// Outputs sent at rest act at the controller's next tick and are not counted
// in its queue level: the stop wait of a dwell waits for them, so they act in
// their order and none is cleared and sent again with the output word.
TEST_F(RealMachineOutputsTest, OutputsSentAtRestActInTheirOrderAfterTheWait)
{
    Rig rig;
    // Makes records sent at rest wait for the next tick; acting at once, they would not put the
    // wait to the test.
    rig.m_module.SetRecordsWaitForTick(true);
    rig.io.queued = {13, 14};
    rig.Run([](FrontEnd& f) {
        LineTo(f, 10);
        f.AddCmd(Output(13, true));
        f.AddCmd(Output(14, true));
        f.AddCmd(M(8)); // a change that goes with the outputs' reference
        StateCmd dwell('G', 4);
        dwell.arg = 0.1;
        f.AddCmd(dwell);
        // Switched off in the opposite order, 14 before 13, so the log shows the order of the
        // program and not that of the output numbers.
        f.AddCmd(Output(14, false));
        f.AddCmd(Output(13, false));
    });
    EXPECT_EQ(rig.runner.errorCode.load(), 0);
    EXPECT_EQ(Executed(rig.m_module, "Output"),
              (std::vector<std::string>{"Output 13 on @10000", "Output 14 on @10000", "Output 14 off @10000",
                                        "Output 13 off @10000"}));
    const auto commands = rig.m_module.GetCommands();
    const auto first = std::find(commands.begin(), commands.end(), "Output 13 on");
    // A clear before the first output is of no interest, so the search begins there.
    EXPECT_EQ(std::find(first, commands.end(), "ClearBuffer"), commands.end());
}
