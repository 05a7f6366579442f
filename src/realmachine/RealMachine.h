#pragma once

#include "foundation/AxisVector.h"
#include "foundation/ErrorCode.h"
#include "foundation/Error_t.h"
#include "interpreter/FrontEnd.h"
#include "io/BackEndSignals.h"
#include "motion/BackEndCommand.h"
#include "motion/BackEndWorker.h"
#include "realmachine/EngraverSpindle.h"
#include "realmachine/HandwheelJog.h"
#include "realmachine/MistNozzles.h"
#include "realmachine/OutputQueue.h"
#include "realmachine/OverrideControl.h"
#include "realmachine/PlanSegment.h"
#include "realmachine/PositionStreamer.h"
#include "realmachine/SafetyIo.h"
#include "realmachine/SafetyPlc.h"
#include "realmachine/SegmentPlanner.h"
#include "realmachine/StopSignals.h"
#include "realmachine/StreamHost.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

struct AxisParams;
class Clock;
class ConditionSignals;
class MachineState;
class MotionModule;
class ProgramRunner;
class RealMachineIo;
class StateChange;
class TraceBuffer;
class UiMessageQueue;

// The machine back-end with a motion controller: the end of the motion chain,
// the back-end command interface and the worker thread in one object. Lines
// and arcs are planned one segment ahead, sampled every 5 ms of path and
// streamed to the module; state commands travel with the positions through the
// trace buffer and reach the reporting machine state when the module gets
// there. Everything that talks to the module runs on the worker thread.
class RealMachine : public FrontEnd, public BackEndWorker {
public:
    // Set while a break has been handled: the wind-down throws no further break.
    static constexpr uint32_t StateBreakCaught = StateReal40;
    // Queue entries kept free below the module's buffer size.
    static constexpr int QueueReserve = 112;
    static constexpr int64_t WaitStopMicros = 50000;
    // The module plays one queued position a tick; a module that answers
    // none of the frames that went out for longer than the queue lasts, plus
    // the margin, starved it.
    static constexpr int64_t ModuleTickMicros = 5000;
    static constexpr int64_t StallMarginMicros = 1000000;
    // Unanswered this long, the link counts as disturbed: the operator is warned
    // well before the margin above gives it up.
    static constexpr int64_t LinkWarnMicros = 250000;
    // Status bits of a module that halted by itself (emergency stop, stop, stop mask).
    static constexpr uint16_t ModuleStopBits = 0x0E;
    static constexpr int64_t PauseMicros = 100000;
    static constexpr int64_t DelayStepMicros = 50000;
    static constexpr int64_t ConditionStepMicros = 5000; // a dwell that watches a condition
    // Idle polls after a motion before the current is lowered and the drives go off.
    static constexpr int CurrentLowTicks = 5;
    static constexpr int DrivesOffTicks = 60;
    // Servo-ready wait before motion: tries, their spacing and the settling time.
    static constexpr int ServoReadyTries = 20;
    static constexpr int64_t ServoRetryMicros = 50000;
    static constexpr int64_t ServoSettleMicros = 100000;
    // Outputs of the motion start and end sequences.
    static constexpr int ServoEnableOutput = 1;
    static constexpr int CurrentLowOutput = 2;
    static constexpr int SpindleCwOutput = 3;
    static constexpr int SpindleCcwOutput = 4;
    static constexpr int ChargePumpOutput = 6;
    static constexpr int MistOutput = 7;
    static constexpr int FloodOutput = 8;
    static constexpr int BrakeOutput = 9;
    static constexpr int UnlockDoorOutput = 10;
    static constexpr int ServoEnableInvertedOutput = 17;
    static constexpr int CurrentHighOutput = 18;
    static constexpr int HomedOutput = 27;
    static constexpr int PwmOutput = 5;
    static constexpr int ArcOkInput = 57;
    // Limit switch inputs: these plus the channel.
    static constexpr int LimitMinusInput = 20;
    static constexpr int LimitPlusInput = 40;
    // Controller parameters: laser bias, THC target voltage.
    static constexpr uint16_t LaserBiasParameter = 0;
    static constexpr uint16_t ThcVoltageParameter = 4;

    // runner: what the run command runs (not owned, may be null); module: the
    // primary motion controller; clock: every wait of the worker.
    RealMachine(ProgramRunner* runner, MotionModule& module, Clock& clock);
    ~RealMachine() override;

    void SetRunner(ProgramRunner* runner) { m_runner = runner; }
    // The rest of every I/O poll and the machine-stop inputs (may be null); set before StartThread.
    void SetIo(RealMachineIo* io) { m_io = io; }
    // The mapped inputs and outputs as any thread may read them (may be null); set before StartThread.
    void SetSignals(const BackEndSignals* signals) { m_signals = signals; }
    // Where line changes are posted for the GUI (may be null); set before StartThread.
    void SetMessageQueue(UiMessageQueue* messages) { m_messages = messages; }

    // Connects the primary module, before StartThread: counts per unit from
    // the axis parameters, axes per position, a queue limit of bufferSize − 112,
    // the trace buffer, an empty queue, overrides at 100 % and the position it
    // reports. False when the module does not answer or the worker runs.
    bool Connect(int axesPerPos, int bufferSize);
    bool IsConnected() const { return m_connected.load(); }
    bool IsLinkUp() const { return m_streamer.IsLinkUp(); }
    // The link to the modules is disturbed or lost (any thread).
    bool HasError() const override;
    void SetLinkState(bool up)
    {
        m_streamer.SetLinkState(up);
        m_safety.SetLinkState(up ? SafetyPlc::LinkUp : 0);
    }
    // The link failed: nothing reaches the module any more, and the machine
    // counts as not homed (the module may have restarted from zero counts).
    // why: what ended it, when known; positionUnknown: the module's last
    // report cannot be trusted, so not even its last position is known.
    void LinkLost(const char* why = nullptr, bool positionUnknown = false);
    // A driver call of the I/O polling failed: handled as the machine's own
    // calls are, so the operator reads the link's error and why.
    void DriverCallFailed() { CheckDriverResult(false); }
    // Once the link was lost: what the operator must know (where the module
    // last confirmed the axes, or that it is unknown, and to home), one
    // sentence a line; empty while the link is up.
    std::string LinkLossReport() const;
    // Once the link was lost: true when the actual position is the last one
    // the module confirmed, false when its last report cannot be trusted.
    bool LinkLossPositionConfirmed() const;

    // --- chain stage ---
    void SetMachineState(MachineState* state) override;
    void StartProgram(const std::string& programName) override;
    void StopProgram() override;
    void EndProgram() override;
    void AddLine(const AxisVector& target, double feed, bool rapid, const Condition* until, bool explicitC) override;
    void AddArc(const AxisVector& target, const XyzVector& centre, double feed, int plane, bool clockwise) override;
    void SetCornerArc(const XyzVector& point, int motion, int kind) override;
    void AddCmd(const StateCmd& cmd) override;
    void WaitForMachine() override;
    MachineType GetMachineType() const override { return MachineType::RealMachine; }
    void SetLine(int line) override;
    void SetMaxRpm(double rpm) override { m_toolMaxS = rpm; }
    void SetRunMode(RunMode mode) override;
    RunMode GetRunMode() const override { return m_runMode.load(); }
    void GetPosition(AxisVector& out) const override { out = GetActualPositionNow(); }

    // --- back-end ---
    int CheckBreak(int progress) override;
    bool StartThread() override;
    void SyncChain() override;
    void Home(int axisMask) override;
    void PollIo() override;
    // Passed on to the machine's I/O, which runs the exchange in its poll.
    void EnableModbus(bool on) override;
    void SetFeedOverride(double percent) override;
    void SetSpindleOverride(double percent) override;
    // The torch height rides on the spindle override's command, where the
    // machine has torch-height control; elsewhere the command is the spindle's.
    void SetThcOverride(double percent) override
    {
        if (m_hasThc)
            SetSpindleOverride(percent);
    }
    bool OverridesTorchHeight() const override { return m_hasThc; }
    void ResetSpindleOverride() override;
    double GetFeedOverride() const override { return m_feedOvr.load(); }
    double GetSpindleOverride() const override { return m_spindleOvr.load(); }
    using BackEnd::GetActualPosition;
    void GetActualPosition(AxisVector& out) const override { out = GetActualPositionNow(); }
    double GetActualFeed() const override { return m_actSpeed.load() * 60.0; }
    int GetCursor() const override { return GetLine(); }
    int GetBufferLevel() const override { return m_bufLevelShown.load(); }
    int GetEStopState() override { return -1; }
    // Arc OK (57) without a wired input reads the arc-voltage window on a
    // plasma machine that asks for it; any other input as mapped.
    bool GetInput(int signal) const override;
    double GetAnalogInput(int signal) const override
    {
        return m_signals != nullptr ? m_signals->GetAnalogInput(signal) : 0.0;
    }
    // The controller's analogue reading (status value 5) in volts, on a plasma machine.
    double GetArcVoltage() const override;
    bool GetOutputState(int signal) const override { return m_signals != nullptr && m_signals->GetOutputState(signal); }
    // Path length travelled since the last call, in length units.
    double TakeTravelDistance() override { return m_travelDistance.exchange(0.0); }
    // Idle polls since the last motion ended; 0 while none is counted.
    int GetNoMotionTimer() const { return m_noMotionTimer.load(); }

    // Output 19 on for 1 + "LubePulsSecs" × 25 polls, at least 2.
    void TriggerPulseOutput() override;

    // --- outputs, PWM and torch-height control ---
    // On the worker: switches at once or in step with the motion sent so far;
    // from another thread the worker does it.
    void SetOutput(int signal, bool on, bool unbuffered) override;
    // Through the worker, at once, sent even when the state is unchanged.
    void QueueSetOutput(int signal, bool on) override { Post(QueueSetOutputCmd{.signal = signal, .on = on}); }
    // The PWM output: duty 0 with the on-the-fly flag; another output: switched in step with the motion.
    void SetSignal(int signal, bool on) override { Post(SetSignalCmd{.signal = signal, .on = on}); }
    // The PWM output at this duty (percent), sent at once.
    void SetSignalValue(int signal, double value) override { Post(SetSignalCmd{.signal = signal, .value = value}); }
    // The laser bias: below 0 off, else its fraction (at most 1) of "LaserBias".
    void UpdatePwm(double bias) override;
    // The torch-height control exists (plasma machine kind and a controller with it); before StartThread.
    void SetThcCapable(bool capable) { m_hasThc = capable; }
    double GetThcVoltage() const { return m_thcVolt.load(); }

    // --- hand-wheel ---
    // From the USB hand-wheel's reader thread: count, sample stamp, time of the last count change.
    void SetHandWheelPos(int position, int timestamp, int elapsed) override;
    void StartHandwheelJog(bool on, int axis, double step, double speed, bool snap) override;
    // Count, event time and stamp last given by the USB hand-wheel.
    void GetUsbHandwheel(int32_t values[3]) const;
    // The network hand-set through the machine's I/O: its status values as
    // last polled, and the display word and text the next polls send it.
    int GetHandWheelValue(int channel) const override;
    void SetDisplayText(const std::string& text) override;
    void SetDisplayWord(int value) override;
    static constexpr int64_t WheelCycleMicros = 10000;

    // The channels a homing macro reports as referenced; all used ones set the
    // homed bit and output. From the worker (a program) or the GUI.
    void SetHomedMask(int axisMask) override;
    // Channels referenced since the last ClearHomeFlags.
    int GetHomedMask() const { return m_homedMask.load(); }
    void ClearHomeFlags() { m_homedMask = 0; }

    // --- safety ---
    // Whether the drives report ready on inputs, and whether the emergency-stop
    // input shares one of their pins; from the module I/O start-up, before StartThread.
    void SetServoReadyFlags(bool hasServoReady, bool estopShared);
    bool IsEstopSharedWithServoReady() const override { return m_estopOnServoReady.load(); }
    // Recomputes the safety flags and returns the first status that applies
    // (SafetyStatus codes). A possible stall found here clears the homed state.
    int UpdateSafetyStatus() override;
    uint32_t GetSafetyStatus() const { return m_safetyFlags.load(); }
    int GetSafetyError() const override;
    bool IsSpeedLimited() const override { return m_safety.GetDriveState() == SafetyPlc::Limited; }
    void SetMaintenanceMode(bool on) override;
    // Returns when the worker has handled it.
    void UnlockDoor() override { Post(UnlockDoorCmd{}); }
    const SafetyPlc& Safety() const { return m_safety; }
    // At shut-down, once the worker has stopped and before the outputs go
    // off: the drives off through their sequence (brake first), also with
    // "EnablePermanent", and no end-of-motion timer left.
    void ShutdownDrives();

protected:
    void WorkerMain() override;
    // Worker side, for tests: a command waits in the worker's mailbox.
    bool CommandWaiting() { return HasCommand(); }

private:
    // What the streamer calls back into while it sends.
    class Host final : public StreamHost {
    public:
        explicit Host(RealMachine& machine) : m_machine(machine) {}
        void PollIo(bool afterWait) override;
        void CheckBreak() override { m_machine.CheckBreak(0); }
        void Wait(Clock& clock, int64_t micros) override
        {
            (void)clock;
            m_machine.WatchedWait(micros);
        }
        void PolyLineStarting() override { m_machine.ApplyCountedSpindle(); }
        void SpindleRampReached(double speed, double tickFraction) override
        {
            m_machine.SpindleRampReached(speed, tickFraction);
        }
        void ModuleFeedFactorChanged() override;
        void LinkFailed() override { m_machine.CheckDriverResult(false); }
        bool TakeThcActivated() override { return m_machine.Thc().TakeActivated(); }

    private:
        RealMachine& m_machine;
    };

    void Serve(Cmd& cmd, bool nested);
    void ServeRun(Cmd& cmd, const RunProgramCmd& run);
    // begin: the drives are started here (homing starts them per channel).
    void ServeMove(Cmd& cmd, const std::function<void()>& move, bool begin = true);
    void ServeStop();
    void ServeResume();
    bool BeginCommand();

    // The safety logic's view of the machine's I/O.
    class SafetyPort final : public SafetyIo {
    public:
        explicit SafetyPort(RealMachine& machine) : m_machine(machine) {}
        bool GetInput(int signal) const override { return m_machine.GetInput(signal); }
        bool GetOutputState(int signal) const override { return m_machine.GetOutputState(signal); }
        void SetOutput(int signal, bool on, bool immediate) override;
        bool IsOutputAssigned(int signal) const override;
        void ClearBuffer() override;

    private:
        RealMachine& m_machine;
    };

    // Motion start and end.
    SafetyPlc::Settings SafetySettings() const;
    void SafetyStep();
    // Locks the door, switches the drives on and waits for them, checks the
    // safety status, releases the brake and raises the current; raises the
    // error when the machine may not move.
    void BeginMotion(bool allowOpenDoor);
    Error_t TryBeginMotion(bool allowOpenDoor);
    // False when the safety logic stays halted (emergency stop, alarm, module stop).
    bool WaitSafetyRecovered();
    int WaitServosReadyLoop();
    int WaitServosReady() const;
    void EndMotion();
    void ServosOff(bool force);
    bool UnlockDoorNow();
    // Manual motion through an open door (door mode 3) at "ReducedSpeed" at most.
    double LimitJogSpeedForDoor(double speed) const;
    // A door opened during a jog, a homing run or a hand-wheel move stops it
    // (door modes 2 and 3; mode 3 lets a speed-limited jog go on).
    void StopManualMotionForDoor();
    // The door is open and no override lets a program go on with it.
    bool DoorOpenStopsPrograms() const;
    uint32_t SafetyFlags() const;
    void SwitchOutput(int signal, bool on, bool immediate = false);
    // A possible stall: homing is needed again.
    void ForgetHoming();
    // The stall's text when the link made no progress for longer than the
    // module's queue lasts, else empty.
    std::string LinkStarved();
    // The drives were switched off behind the sequences' back.
    void DrivesLost();

    // Probe moves: a point-to-point move that the condition stops. The
    // condition met already moves nothing; a met condition (-102) is the
    // normal end, any other error is raised after the position is synced.
    void MoveToProbe(const AxisVector& target, double speed, const StopSignals& condition);
    // Arms a stop condition and reads a status that answers it.
    void ArmStopConditionAnswered(const StopSignals* condition);
    // The planned position with one channel moved; true when the move stopped
    // short of its target.
    bool MoveRelative(int channel, double distance, double speed, const StopSignals& condition);
    // The probing line: to the target until the line's condition holds.
    void ProbeLine(const AxisVector& target, double feed, const Condition& until);
    bool OnWorker() const { return std::this_thread::get_id() == m_workerThread.load(); }
    // Null: the standard condition.
    void ArmStopCondition(const StopSignals* condition);
    void RearmActiveStopCondition();
    // A jog starting on a limit switch that stops the machine: a condition of
    // only the limits in the jog's direction replaces the standard one and the
    // stopped queue is cleared, so the axes can leave the switch. False when
    // the standard condition stays.
    bool ArmJogCondition(const AxisVector& from, const AxisVector& to);
    // Drops the controller's queue and sends its output word again behind it.
    void ClearBufferWithSync();

    // Outputs and spindle (one block: the queue-synced output path).
    class OutputPort final : public OutputQueue {
    public:
        explicit OutputPort(RealMachine& machine) : m_machine(machine) {}
        void QueueOutput(int bit, bool on) override;
        void WaitForQueue() override { m_machine.WaitForMachine(); }

    private:
        RealMachine& m_machine;
    };
    void SetOutputNow(int signal, bool on, bool unbuffered);
    // Signal 5 sets the PWM duty; any other signal switches its output in step with the motion.
    void ExecutePwmCommand(int signal, double value, bool flag, double value2);
    // The PWM from the programmed spindle speed and the direction of M3/M4.
    void UpdateSpindlePwm(bool onTheFly);
    // False: an engraver's S word that changes nothing is dropped.
    bool SpindleCommand(const StateCmd& cmd);
    // An engraver's counted S words at rest, before a motion starts.
    void ApplyCountedSpindle();
    // On the fly with the first position past where they were programmed.
    void SpindleRampReached(double speed, double tickFraction);
    void ThcCommand(const StateCmd& cmd);
    void ApplyThc();
    // Torch-height control ends with its run.
    void EndThcWithRun();
    // A reset spindle override on a plasma machine scales the THC target voltage.
    void ScaleThcVoltage();

    // Hand-wheel jog: started from the command, then its loop until stopped.
    void ServeHandwheel(Cmd& cmd, const HandwheelJogCmd& request);
    bool StartHandwheelJogNow(const HandwheelJogCmd& request, HandwheelJog& jog);
    void ExecuteHandwheelJog(HandwheelJog& jog);
    void StopHandwheelJog();
    void ReadWheel(int& count, int& t1, int& t2) const;

    // Homing: the channels of the mask in the configured order, each to its
    // switch, off it slowly, to its offset, then its counter loaded. setOnly
    // only loads the counters; a mask of −1 also leaves out excluded channels.
    void ExecuteHome(int mask, bool setOnly);
    bool HomeChannel(int channel, int mask, bool setOnly);
    struct HomingParams;
    static HomingParams GetHomingParams(const AxisParams& rec, int axis);
    // One pass onto a switch (the master's first, a gantry slave's second):
    // clear it, approach it, square a two-switch gantry, release it slowly.
    // released: the channel's position where the switch let go.
    bool HomeSwitchPass(int channel, int pass, const HomingParams& master, const HomingParams* slave, bool bothSwitches,
                        double& released);
    // The offset moves of a gantry: both sides by the common part, then one
    // side alone to its own offset from its switch.
    void MoveGantryOffset(int channel, int master, int slave, double masterRelease, double slaveRelease,
                          const StopSignals& condition);
    // A move of the channel with one of its two axes held where it stands.
    void MoveOneSide(int channel, int heldAxis, const AxisVector& target, double speed, const StopSignals& condition);
    bool ClearSwitch(int channel, int dir, int homeSwitch, int approachLimit, int otherLimit);
    // Homing order 4: X and Y towards their switches together until the first one.
    void ApproachXyTogether(int xDir, int xHomeSwitch, int xApproachLimit);
    void ResetPosition(int channel, double position, int master, int slave);
    // The work offset by number (0: machine coordinates) on both machine states.
    void UseWorkOffset(int number);
    void AllHomedCheck(int usedMask);

    // Chain helpers.
    MachineState& LookAhead();
    void AddSegment(PlanSegment segment);
    // A jog to the machine target; over a surface map it follows the surface.
    void JogMove(const AxisVector& target, double speed);
    // The knife on chords: none, at the programmed angle, or along each chord.
    enum class ChordKnife { None, Programmed, AlongChord };
    // Cuts a path bent by the transformation into segments of about one tick:
    // pointAt maps the parameter (0 to total, first step given) to machine coordinates.
    void AddChords(const std::function<AxisVector(double)>& pointAt, double total, double step, double vel,
                   ChordKnife knife, double feedFactor);
    void PointToPointMove(const AxisVector& target, double velocity);
    // The kind of move planned (feed or point-to-point): a change sends the
    // acceleration again. Each segment carries the factor the module runs it with.
    void SetFeedFactor(double factor);
    void PropagateChange(StateChange* change);
    // Copies a program's own frame (work offset selected, not the global level)
    // from the reporting state into the look-ahead.
    void TakeReportingTransformation(const char* what);
    // Ends early once until holds (read through signals, or the machine's own when null).
    void Dwell(double seconds, const Condition* until = nullptr, const ConditionSignals* signals = nullptr);
    void PauseProgram();

    // Program control and stops.
    void CatchBreak();
    void HandleBreak();
    void SyncPlannedPosition(bool force);
    void InternalWaitStop(bool force);
    void CheckMachineStop(bool servoCheck);
    void ChangeFeedOvr();
    void ChangeSpindleOvr();
    void CheckDriverResult(bool ok);
    void StartEndMotionTimer();
    void TickNoMotionTimer();
    [[noreturn]] void RaiseError(ErrorCode code);
    [[noreturn]] void RaiseError(const Error_t& error);

    // Read-back.
    void DoPollIo(bool afterWait);
    // Sleeps up to micros in module ticks and asks the module for its status
    // each tick; ends early once the next poll has something to act on.
    void WatchedWait(int64_t micros);
    // A command waits, or an input or the module's stop bits differ from
    // what the last poll took.
    bool PollDue();
    void ReadBack();
    AxisVector GetActualPositionNow() const;
    void PublishActualPosition(const AxisVector& position);

    ProgramRunner* m_runner = nullptr;
    MotionModule& m_module;
    Clock& m_clock;
    RealMachineIo* m_io = nullptr;
    const BackEndSignals* m_signals = nullptr;
    UiMessageQueue* m_messages = nullptr;

    // The operator's motion the worker serves now; programs stop on the door elsewhere.
    // Both are read by whichever thread polls the I/O.
    enum class ManualMotion { None, Jog, Homing };
    std::atomic<ManualMotion> m_manualMotion{ManualMotion::None};
    // The start of a motion decides on the door itself, before the drive state is set.
    std::atomic<bool> m_beginningMotion{false};

    Host m_host{*this};
    OutputPort m_outputPort{*this};
    SafetyPort m_safetyPort{*this};
    SafetyPlc m_safety;
    std::atomic<uint32_t> m_safetyFlags{0};
    std::atomic<bool> m_hasServoReady{false};
    std::atomic<bool> m_estopOnServoReady{false};
    std::atomic<int> m_homedMask{0};
    std::atomic<std::thread::id> m_workerThread{};
    std::atomic<int> m_usbWheelPos{0};
    std::atomic<int> m_usbWheelStamp{0};
    std::atomic<int> m_usbWheelEventTime{0};
    double m_wheelVel = 0.0;
    PositionStreamer m_streamer;
    SegmentPlanner m_planner{m_streamer};
    OverrideControl m_overrides;
    std::unique_ptr<TraceBuffer> m_trace;
    std::unique_ptr<MachineState> m_lookAhead;

    // Published to the GUI thread.
    mutable std::mutex m_actLock;
    AxisVector m_actPos;
    std::string m_linkLoss;           // LinkLossReport, under m_actLock
    bool m_linkLossConfirmed = false; // LinkLossPositionConfirmed, under m_actLock
    std::atomic<double> m_feedOvr{100.0};
    std::atomic<double> m_spindleOvr{100.0};
    std::atomic<double> m_actSpeed{0.0};
    std::atomic<int> m_bufLevelShown{0};
    std::atomic<int> m_noMotionTimer{0};
    std::atomic<bool> m_connected{false};
    std::atomic<bool> m_linkDisturbed{false}; // as the last read-back found the link
    std::atomic<double> m_travelDistance{0.0};
    std::atomic<RunMode> m_runMode{RunMode::Program};

    // Worker only.
    std::optional<StopSignals> m_activeStop; // the probe condition in force; none: the standard one
    bool m_probeMoveActive = false;
    bool m_keepStopCond = false; // homing keeps its condition between its probe moves
    int m_axesPerPos = 4;
    int m_bufLevel = 0;
    uint16_t m_modStatus = 0;
    uint32_t m_implausibleSeen = 0; // the module's implausible frames when it was connected
    uint16_t m_execRef = 0;
    MistNozzles m_mist;
    AxisVector m_prevActPos;
    int m_knifeAxis = -1;     // the configured axis of an endless knife C, folded to one turn on read-back
    uint16_t m_refAtRest = 0; // the last reference sent when the machine last came to rest
    bool m_programRunning = false;
    // A stop or machine stop broke the command off; kept when the interpreter
    // clears the break bit at the end of its run.
    bool m_broken = false;
    double m_feedFactor = 1.0;
    double m_toolMaxS = 0.0;
    double m_nominalS = 0.0;
    double m_actualS = 0.0;
    double m_pwmTime = 0.0;
    bool m_isEngraver = false;
    EngraverSpindle m_engraverS;
    bool m_isPlasma = false;              // set by Connect
    std::atomic<int32_t> m_arcReading{0}; // status value 5 of the last read-back
    bool m_hasThc = false;
    bool m_thcAuto = false;
    std::atomic<double> m_thcVolt{0.0};
    double m_thcZMin = 0.0;
    double m_thcZMax = 0.0;
    AxisVector m_countsPerUnit;
};
