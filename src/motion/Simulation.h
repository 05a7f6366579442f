#pragma once

#include <functional>

#include "foundation/AxisVector.h"
#include "foundation/Error_t.h"
#include "foundation/SeqLocked.h"
#include "interpreter/FrontEnd.h"
#include "motion/BackEndCommand.h"
#include "motion/BackEndWorker.h"
#include "motion/MovePose.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

class Clock;
class ConditionSignals;
class Transformation;
class ProgramRunner;
struct SettingsSnapshot;
class SignalStates;
class UiMessageQueue;

// The machine back-end without hardware: the end of the motion chain, the
// back-end command interface and a worker thread in one object. Moves are
// animated in 10 ms ticks of its clock at the programmed feed with the
// overrides applied; state commands take effect at once.
class Simulation : public FrontEnd, public BackEndWorker {
public:
    static constexpr double TickSeconds = 0.01;
    static constexpr int64_t TickMicros = 10000;
    // Signal 1, the emergency-stop input, never reads active here.
    static constexpr int EStopInput = 1;

    // runner: what the run command runs (not owned, may be null: runs then
    // end at once); clock: the time base of the animation.
    Simulation(ProgramRunner* runner, Clock& clock);
    ~Simulation() override;

    void SetRunner(ProgramRunner* runner) { this->m_runner = runner; }
    void SetSignals(SignalStates* signals) { m_signals.store(signals, std::memory_order_release); }
    SignalStates* GetSignals() const { return m_signals.load(std::memory_order_acquire); }
    // Where line changes are posted for the GUI (may be null); set before StartThread.
    void SetMessageQueue(UiMessageQueue* messages) { m_messages = messages; }

    // --- chain stage ---
    void AddLine(const AxisVector& target, double feed, bool rapid, const Condition* until, bool explicitC) override;
    void AddArc(const AxisVector& target, const XyzVector& centre, double feed, int plane, bool clockwise) override;
    void SetCornerArc(const XyzVector& point, int motion, int kind) override;
    void AddCmd(const StateCmd& cmd) override;
    void WaitForMachine() override;
    // The line being executed; a change is posted as LineChanged.
    void SetLine(int line) override;
    MachineType GetMachineType() const override { return MachineType::Simulation; }
    void SetMaxRpm(double rpm) override { m_maxRpm = rpm; }
    // Leaving the start or resume macro with a deferred stop pending turns it
    // into the break, so the run ends at its next tick.
    void SetRunMode(RunMode mode) override;
    RunMode GetRunMode() const override { return m_runMode; }
    void GetPosition(AxisVector& out) const override { out = GetPositionNow(); }

    // --- back-end ---
    int CheckBreak(int progress) override;
    bool StartThread() override;
    void SetSignal(int signal, bool on) override;
    // No motion queue to keep step with: outputs switch at once.
    void QueueSetOutput(int signal, bool on) override { SetSignal(signal, on); }
    bool GetInput(int signal) const override;
    bool GetOutputState(int signal) const override;
    void SetFeedOverride(double percent) override;
    void SetSpindleOverride(double percent) override;
    double GetFeedOverride() const override { return m_feedOverride.load() * 100.0; }
    double GetSpindleOverride() const override { return m_spindleOverride.load(); }
    using BackEnd::GetActualPosition;
    void GetActualPosition(AxisVector& out) const override { out = GetPositionNow(); }
    double GetActualFeed() const override { return m_programmedFeed.load() * 60.0; }
    double GetSpindleSpeed() const override { return m_spindleSpeed.load(); }
    int GetCursor() const override { return GetLine(); }
    int GetEStopState() override { return -1; }
    // The axes a homing macro reported as referenced.
    void SetHomedMask(int axisMask) override { m_homedMask = axisMask; }
    // Moves the axes of the mask (-1: all but those left out of homing) to
    // where their homing mode puts them, Z first, at their homing speed, as
    // the real machine does; then marks them homed.
    void Home(int axisMask) override;
    int GetHomedMask() const { return m_homedMask.load(); }

    // Number of 10 ms ticks of motion and dwell since construction (pauses not counted).
    int64_t GetTicks() const { return m_ticks.load(); }
    double GetEffectiveFeed() const { return m_effectiveFeed.load(); }
    double GetProgrammedS() const { return m_programmedS.load(); }
    // Puts the simulated machine at a position (machine coordinates), e.g. at start-up.
    void SetPosition(const AxisVector& p);
    // The hand-wheel jog: while on and idle, each change of the wheel's count
    // puts the axis that many steps further at once (within the soft limits).
    void StartHandwheelJog(bool on, int axis, double step, double speed, bool snap) override;
    void SetHandWheelPos(int position, int timestamp, int elapsed) override;

protected:
    void WorkerMain() override;

private:
    // One turn of the command loop for a taken command; nested is true inside CheckBreak.
    void Serve(Cmd& cmd, bool nested);
    // Motion commands take their struct as a copy: the command is answered
    // before the motion runs.
    void ServeRun(Cmd& cmd, RunProgramCmd run);
    void ServeJog(Cmd& cmd, JogRequest jog);
    void ServeMoveTo(Cmd& cmd, MoveToCmd move);
    void ServeHome(Cmd& cmd, HomeCmd home);
    void RunHome(int axisMask);
    void ServeStop();
    void ServeResume();
    // Clears the end and break bits, sets busy; false when busy already.
    bool BeginMotionCommand();

    // count ticks of 10 ms at once (more than one on a virtual clock only).
    void Tick(int64_t count = 1);
    // The ticks of a virtual clock's batch, whose last point publish puts out.
    // Until the next publication only a command or stop taken at the batch's
    // end can read it, so it is worked out just then; one that comes later is
    // taken at the next tick.
    template <class Publish> void TickAtOnce(int64_t count, const Publish& publish)
    {
        SleepTicks(count);
        if (BreakDue()) {
            publish();
            CheckBreak(0);
        }
    }
    void SleepTicks(int64_t count);
    bool BreakDue();
    bool BreakTakenNow() const;
    // How many ticks of step take progress from at to end or beyond (at
    // least one): what the tick loop would count, without running it.
    static int64_t TicksTo(double at, double end, double step);
    static constexpr double MostTicks = 1e12; // in one step: over 300 years
    // touched (may be empty) is asked after every tick; true ends the move
    // there, and Animate then returns true. noLimit keeps the feed limit as it
    // stands (a rapid's, or one this move's axes already limited).
    bool Animate(const AxisVector& delta, double length, bool noLimit, const std::function<bool()>& touched = {});
    void LineMoveMachine(const AxisVector& target, double feed);
    void RunJog(const JogRequest& jog);
    void RunMoveTo(const MoveToCmd& move);
    // Ends early once until holds (read through signals, or the machine's own when null).
    void Dwell(double seconds, const Condition* until = nullptr, const ConditionSignals* signals = nullptr);
    void ReferenceAxes(int mask);
    void Pause();
    void CheckPiece(const AxisVector& from, const AxisVector& to, ErrorCode outOfRangeCode);
    [[noreturn]] void RaiseError(ErrorCode code);
    void HandleMoveError(const Error_t& e);
    void RunMove(const std::function<void()>& move);
    double Tolerance() const;
    AxisVector GetPositionNow() const { return m_position.Load(); }
    // Starts the move under way at its progress (see MovePose; fill sets the
    // pose's fields in place) and publishes its point; each tick then
    // publishes the point at its progress with Advance.
    template <class Fill> void BeginPose(const Fill& fill, double progress)
    {
        m_position.Publish([&] {
            fill(m_pose);
            return m_pose.At(progress);
        });
    }
    void BeginLinePose(const AxisVector& start, const AxisVector& delta, double length, double progress);
    void Advance(double progress);
    AxisVector ToMachine(const AxisVector& work) const;
    AxisVector ToWork(const AxisVector& machine) const;
    void CapEffectiveFeed();
    // velocity lowered where an axis of the direction d would exceed its
    // maximum (LimitVelocityByAxes), worked out again only when the line's
    // direction, velocity or settings differ from the last line's.
    double LimitByAxes(const AxisVector& d, double velocity);
    // velocity lowered for an arc (CheckCircularVelocity), kept the same way.
    double LimitOnArc(const Transformation* t, int normalAxis, double planeLength, double helix, double radius,
                      double velocity);
    // A value the worker publishes for display: a release store, not a full fence.
    static void Put(std::atomic<double>& value, double v) { value.store(v, std::memory_order_release); }

    ProgramRunner* m_runner = nullptr;
    // Bound by the GUI thread while the worker may read through it.
    std::atomic<SignalStates*> m_signals{nullptr};
    UiMessageQueue* m_messages = nullptr;
    Clock& m_clock;

    // The position for every thread, read without a lock: the point of the
    // pose below at the progress of the last tick. The worker and the
    // hand-wheel reader write it, and touch the pose only inside its Publish.
    SeqLocked<AxisVector> m_position;
    MovePose m_pose;

    std::atomic<double> m_programmedFeed{0.0};
    std::atomic<double> m_feedLimit{0.0};
    std::atomic<double> m_effectiveFeed{0.0};
    std::atomic<double> m_feedOverride{1.0};
    std::atomic<double> m_spindleOverride{100.0};
    std::atomic<double> m_spindleSpeed{0.0};
    std::atomic<double> m_programmedS{0.0};
    std::atomic<double> m_maxRpm{0.0};
    double m_carriedTime = 0.0;
    std::atomic<RunMode> m_runMode{RunMode::Program};
    std::atomic<int> m_homedMask{0};
    std::atomic<int64_t> m_ticks{0};
    int64_t m_tickDeadline = 0;

    // The hand-wheel jog (reader and GUI threads).
    struct WheelJog {
        int axis = 0;
        double step = 0.0;
        bool counted = false; // the reference count is set
        int count = 0;
    };
    std::mutex m_wheelLock;
    WheelJog m_wheel;
    bool m_programRunning = false; // worker only: a run command is executing
    // The last feed limit of a line or an arc, by the bits of what it was
    // worked out from and the pinned settings (worker only): a surfacing pass
    // runs many lines of one direction and feed, a pocket many equal arcs.
    template <size_t N> struct LastLimit {
        std::shared_ptr<const SettingsSnapshot> settings; // held, so no other snapshot takes its address
        std::array<uint64_t, N> key{};
        double limit = 0.0;
    };
    // The limit of key kept in last, or work(velocity) kept there.
    template <size_t N, class Work>
    static double KeptLimit(LastLimit<N>& last, const std::array<uint64_t, N>& key, const Work& work);
    LastLimit<AxisVector::Size + 1> m_lastLineLimit;
    LastLimit<6> m_lastArcLimit;
};
