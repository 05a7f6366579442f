#include "motion/Simulation.h"

#include <functional>

#include "coordinates/Transformation.h"
#include "foundation/Clock.h"
#include "foundation/Error_t.h"
#include "foundation/LogFilter.h"
#include "foundation/LogMessage.h"
#include "foundation/MathUtils.h"
#include "foundation/Overloaded.h"
#include "foundation/Print.h"
#include "foundation/UiMessageQueue.h"
#include "interpreter/Condition.h"
#include "interpreter/ExecuteStateChange.h"
#include "interpreter/MachineState.h"
#include "interpreter/MachineStateBit.h"
#include "interpreter/MotionLimits.h"
#include "motion/ActiveBackEndSignals.h"
#include "motion/ProgramRunner.h"
#include "motion/SignalStates.h"
#include "parameters/AxisMapping.h"
#include "parameters/AxisParameters.h"
#include "parameters/GeneralSettings.h"
#include "parameters/SettingsPin.h"
#include "parameters/SettingsStore.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <exception>
#include <utility>
#include <variant>

namespace {

constexpr int LogStop = 0x23;
constexpr int LogCircularVelocity = 0x804; // CheckCircularVelocity's lines
constexpr int CAxis = 5;
constexpr double Pi = 3.14159265358979323846;

bool Finite(double v)
{
    return std::isfinite(v);
}

// A piece meant to take about one tick that the transformation bent more than
// 40 % too long or 30 % too short is cut again: `pos` goes back by the step
// that led to it and the step is scaled towards the nominal length. `guard`
// stops the retries after 20 in a row and is reset by an accepted piece.
bool RetuneTickStep(double length, double nominal, double& pos, double& step, int& guard)
{
    if ((length > 1.4 * nominal || length < 0.7 * nominal) && length > 0.0 && ++guard < 20) {
        pos -= step;
        step *= nominal / length;
        return true;
    }
    guard = 0;
    return false;
}

} // namespace

Simulation::Simulation(ProgramRunner* r, Clock& c) : m_runner(r), m_clock(c)
{
    Put(m_programmedS, TheGeneralSettings()->DefaultRPM);
}

Simulation::~Simulation()
{
    Shutdown();
}

// ---------------------------------------------------------------- commands

bool Simulation::StartThread()
{
    if (!Start())
        return false;
    // One answered command: the worker has entered its main loop, so a
    // destructor that follows cannot race with that first virtual call.
    Post(PollIoCmd{});
    return IsRunning();
}

void Simulation::WorkerMain()
{
    while (!HasFlags(StateTerminate)) {
        if (Cmd* cmd = GetCommand())
            Serve(*cmd, false);
    }
}

void Simulation::Serve(Cmd& cmd, bool nested)
{
    // Inside a running operation (also while paused at M0, when busy is
    // clear) a second motion command would nest in the first: ignore it.
    if (StartsMotion(cmd.command) && (nested || HasFlags(StateBusy))) {
        cmd.Reply();
        return;
    }
    // A job reads the settings as they were when it began.
    const SettingsPin pin(TheSettingsStore());
    // A motion command is answered once accepted, before it runs; every other
    // one after it took effect.
    std::visit(Overloaded{
                   [&](const RunProgramCmd& run) { ServeRun(cmd, run); },
                   [&](const JogCmd& jog) { ServeJog(cmd, jog.request); },
                   [&](const MoveToCmd& move) { ServeMoveTo(cmd, move); },
                   [&](const HomeCmd& home) { ServeHome(cmd, home); },
                   [&](const StopCmd&) {
                       ServeStop();
                       cmd.Reply();
                   },
                   [&](const BreakCmd&) {
                       ServeStop();
                       cmd.Reply();
                   },
                   [&](const ResumeCmd&) {
                       ServeResume();
                       cmd.Reply();
                   },
                   [&](const TerminateCmd&) {
                       SetFlags(StateTerminate);
                       cmd.Reply();
                   },
                   [&](const ThcCmd& thc) {
                       m_thc.SetArcOk(thc.on);
                       cmd.Reply();
                   },
                   // Overrides, outputs, homing and the hand-wheel act at once
                   // here or only on a real machine.
                   [&](const auto&) { cmd.Reply(); },
               },
               cmd.command);
}

bool Simulation::BeginMotionCommand()
{
    if (HasFlags(StateBusy))
        return false;
    ClearFlags(StateBreak | StatePaused | StateEndedOk | StateEndedError | StateDeferredBreak);
    SetFlags(StateBusy);
    // The tick grid starts anew with every command.
    m_tickDeadline = m_clock.NowMicros();
    return true;
}

void Simulation::ServeRun(Cmd& cmd, RunProgramCmd run)
{
    BeginMotionCommand();
    m_carriedTime = 0.0;
    cmd.Reply();

    bool ok = true;
    if (m_runner != nullptr && m_machineState != nullptr) {
        m_programRunning = true;
        try {
            ok = m_runner->Run(*this, *m_machineState, run.mdiText ? &*run.mdiText : nullptr);
        } catch (const Error_t& e) {
            // The runner handles its errors; one that escapes still ends the run.
            LogMessage(LogAlways | LogError, "Simulation: run ended by error %d", e.GetCode());
            ok = false;
        } catch (const std::exception& e) {
            // Never let the worker die with the run: the machine stays usable.
            LogMessage(LogAlways | LogError, "Simulation: run ended by exception: %s", e.what());
            ok = false;
        }
        m_programRunning = false;
    }
    Put(m_effectiveFeed, 0.0);
    Put(m_programmedFeed, 0.0);
    ClearFlags(StateBusy | StateDeferredBreak | StatePaused);
    if (!ok)
        SetFlags(StateEndedError);
    if (!HasFlags(StateBreak))
        SetFlags(StateEndedOk);
}

void Simulation::ServeStop()
{
    const uint32_t f = m_flags.load();
    if ((f & (StateBusy | StatePaused)) == 0)
        return;
    const bool paused = (f & StatePaused) != 0;
    // Only the stop's own macro runs on: it is the safe end the stop asked
    // for. Everything else, M53 P0 too, ends its motion now.
    if (!paused && m_runMode.load() == RunMode::StopMacro) {
        LogMessage(LogStop, "StopJog/Prg deferred Break");
        SetFlags(StateDeferredBreak);
    } else {
        LogMessage(LogStop, "StopJog/Prg stateBreak");
        SetFlags(StateBreak);
    }
    // The run still winds down (break, stop macro): busy until it has ended.
    if (paused)
        SetFlags(StateBusy);
    ClearFlags(StatePaused);
}

void Simulation::SetRunMode(RunMode mode)
{
    m_runMode = mode;
}

void Simulation::ServeResume()
{
    if (!HasFlags(StatePaused))
        return;
    SetFlags(StateBusy);
    ClearFlags(StateBreak | StatePaused | StateEndedError | StateReal40 | StateDeferredBreak);
}

int Simulation::CheckBreak(int progress)
{
    (void)progress;
    if (IsRunning() && HasCommand()) {
        if (Cmd* cmd = GetCommand())
            Serve(*cmd, true);
    }
    if (BreakTakenNow())
        RaiseError(ErrorCode::UserBreak);
    return GetState();
}

bool Simulation::BreakTakenNow() const
{
    if (HasFlags(StateTerminate))
        return true;
    // Once the run has caught the break, its stop macro still moves: it
    // lifts the tool out of the work and stops the spindle.
    const RunMode mode = m_runMode.load();
    return HasFlags(StateBreak) &&
           (mode == RunMode::Program || mode == RunMode::StartMacro || mode == RunMode::EndMacro);
}

// ---------------------------------------------------------------- direct calls

void Simulation::SetSignal(int signal, bool on)
{
    SignalStates* signals = GetSignals();
    if (signals == nullptr)
        return;
    // The GUI thread switches, the worker's conditions read: each state alone.
    if (bool* s = signals->GetOutput(signal))
        std::atomic_ref<bool>(*s).store(on, std::memory_order_relaxed);
}

bool Simulation::GetInput(int signal) const
{
    const SignalStates* signals = GetSignals();
    if (signal == EStopInput || signals == nullptr)
        return false;
    const bool* s = signals->GetInput(signal);
    return s != nullptr && std::atomic_ref<bool>(*const_cast<bool*>(s)).load(std::memory_order_relaxed);
}

bool Simulation::GetOutputState(int signal) const
{
    SignalStates* signals = GetSignals();
    if (signals == nullptr)
        return false;
    bool* s = signals->GetOutput(signal);
    return s != nullptr && std::atomic_ref<bool>(*s).load(std::memory_order_relaxed);
}

void Simulation::SetFeedOverride(double percent)
{
    if (!Finite(percent))
        return;
    m_feedOverride = std::max(0.0, percent) / 100.0;
    m_effectiveFeed = std::min(m_programmedFeed.load() * m_feedOverride.load(), m_feedLimit.load());
}

void Simulation::SetSpindleOverride(double percent)
{
    if (!Finite(percent))
        return;
    percent = std::max(0.0, percent);
    const double limit = m_maxRpm.load();
    const double s = m_programmedS.load();
    if (limit != 0.0 && s > 0.0 && s * percent / 100.0 > limit)
        percent = limit / s * 100.0;
    m_spindleOverride = percent;
}

void Simulation::SetPosition(const AxisVector& p)
{
    m_position.Publish([&] {
        m_pose.shape = MovePose::Shape::Point;
        m_pose.start = p;
        return p;
    });
}

void Simulation::BeginLinePose(const AxisVector& start, const AxisVector& delta, double length, double progress)
{
    m_position.Publish([&] {
        m_pose.shape = MovePose::Shape::Line;
        m_pose.start = start;
        m_pose.delta = delta;
        m_pose.length = length;
        return m_pose.At(progress);
    });
}

void Simulation::Advance(double progress)
{
    m_position.Publish([&] { return m_pose.At(progress); });
}

// ---------------------------------------------------------------- helpers

double Simulation::Tolerance() const
{
    return PositionTolerance();
}

AxisVector Simulation::ToMachine(const AxisVector& work) const
{
    const Transformation* t = m_machineState != nullptr ? m_machineState->GetActiveTrans() : nullptr;
    return t != nullptr ? t->WorkToMachine(work) : work;
}

AxisVector Simulation::ToWork(const AxisVector& machine) const
{
    const Transformation* t = m_machineState != nullptr ? m_machineState->GetActiveTrans() : nullptr;
    return t != nullptr ? t->MachineToWork(machine) : machine;
}

void Simulation::RaiseError(ErrorCode code)
{
    // During a run the interpreter raises it, so that it records the line and
    // column; jogs and positioning moves catch it themselves.
    if (m_programRunning && m_runner != nullptr)
        m_runner->ThrowError(code);
    throw Error_t(code);
}

void Simulation::CheckPiece(const AxisVector& from, const AxisVector& to, ErrorCode outOfRangeCode)
{
    if (m_machineState == nullptr)
        return;
    const int r = CheckSoftLimits(*m_machineState, false, from, to, true);
    if (r & LimitKeepOut)
        RaiseError(ErrorCode::KeepOutCollision);
    if (r != 0)
        RaiseError(outOfRangeCode);
}

template <size_t N, class Work>
double Simulation::KeptLimit(LastLimit<N>& last, const std::array<uint64_t, N>& key, const Work& work)
{
    // The settings a pinned job reads; without a pin it is worked out every time.
    const SettingsPin* pin = SettingsPin::Current();
    if (pin == nullptr)
        return work();
    if (last.settings.get() == &pin->Get() && last.key == key)
        return last.limit;
    const double limit = work();
    if (last.settings.get() != &pin->Get())
        last.settings = pin->Shared();
    last.key = key;
    last.limit = limit;
    return limit;
}

double Simulation::LimitByAxes(const AxisVector& d, double velocity)
{
    // The direction's bits in one copy: the same as bit_cast per element.
    std::array<uint64_t, AxisVector::Size + 1> key;
    static_assert(sizeof(AxisVector) == AxisVector::Size * sizeof(uint64_t));
    std::memcpy(key.data(), &d[0], sizeof(AxisVector));
    key[AxisVector::Size] = std::bit_cast<uint64_t>(velocity);
    return KeptLimit(m_lastLineLimit, key, [&] {
        double limit = velocity;
        LimitVelocityByAxes(d, limit);
        return limit;
    });
}

double Simulation::LimitOnArc(const Transformation* t, int normalAxis, double planeLength, double helix, double radius,
                              double velocity)
{
    // Of the transformation only whether it tilts the plane counts.
    const uint64_t tilted = t != nullptr && t->IsTilted() ? 1 : 0;
    const std::array<uint64_t, 6> key = {tilted,
                                         static_cast<uint64_t>(static_cast<uint32_t>(normalAxis)),
                                         std::bit_cast<uint64_t>(planeLength),
                                         std::bit_cast<uint64_t>(helix),
                                         std::bit_cast<uint64_t>(radius),
                                         std::bit_cast<uint64_t>(velocity)};
    const auto work = [&] {
        double limit = velocity;
        CheckCircularVelocity(t, normalAxis, planeLength, helix, radius, limit);
        return limit;
    };
    // A kept log of each lowering is written each time.
    if (LogFilter::Pass(LogCircularVelocity))
        return work();
    return KeptLimit(m_lastArcLimit, key, work);
}

void Simulation::CapEffectiveFeed()
{
    Put(m_effectiveFeed, std::min(m_effectiveFeed.load(), m_feedLimit.load()));
}

void Simulation::SleepTicks(int64_t count)
{
    const int64_t now = m_clock.NowMicros();
    // Keep the 10 ms grid; after a long stall (or at the first tick) start it anew.
    if (m_tickDeadline < now - 10 * TickMicros || m_tickDeadline > now + 10 * TickMicros)
        m_tickDeadline = now;
    m_tickDeadline += count * TickMicros;
    m_clock.SleepUntil(m_tickDeadline);
    // Only this thread counts: no locked increment.
    m_ticks.store(m_ticks.load(std::memory_order_relaxed) + count, std::memory_order_relaxed);
}

void Simulation::Tick(int64_t count)
{
    SleepTicks(count);
    CheckBreak(0);
}

bool Simulation::BreakDue()
{
    // What CheckBreak acts on.
    return (IsRunning() && HasCommand()) || BreakTakenNow();
}

int64_t Simulation::TicksTo(double at, double end, double step)
{
    const double whole = std::ceil((end - at) / step);
    if (!(whole < MostTicks))
        return static_cast<int64_t>(MostTicks);
    int64_t n = std::max<int64_t>(1, static_cast<int64_t>(whole));
    // The quotient may be off by one where the loop's sum lands next to end.
    while (at + static_cast<double>(n) * step < end)
        ++n;
    while (n > 1 && at + static_cast<double>(n - 1) * step >= end)
        --n;
    return n;
}

bool Simulation::Animate(const AxisVector& delta, double length, bool noLimit, const std::function<bool()>& touched)
{
    if (!noLimit) {
        double limit = m_feedLimit.load();
        LimitVelocityByAxes(delta, limit);
        // An axis of the move without a velocity stops the feed for good.
        if (!(limit > 0.0) || !Finite(limit))
            RaiseError(ErrorCode::FeedTooSmall);
        Put(m_feedLimit, limit);
        CapEffectiveFeed();
    }
    double feed = m_effectiveFeed.load();
    // The last feed that moved the animation on: the overshoot of the final
    // tick is converted back to time with it, never with a feed of 0.
    double lastFeed = feed > 0.0 ? feed : 0.0;
    double t = m_carriedTime * std::max(feed, 0.0);
    // The relative margin keeps rounding in the summed steps from adding a tick.
    const double end = length * (1.0 - 1e-12);
    // The pose starts with the first point a tick publishes: on a virtual
    // clock that is the last tick's, and nothing reads the start before it.
    // Only this thread moves the machine during a move: the position it
    // starts from is still the one it had on entry.
    bool posed = false;
    const auto advance = [&](double progress) {
        if (posed) {
            Advance(progress);
        } else {
            BeginLinePose(GetPositionNow(), delta, length, progress);
            posed = true;
        }
    };
    while (end > t) {
        feed = m_effectiveFeed.load();
        if (!touched && m_clock.IsVirtual() && feed > 0.0 && Finite(feed)) {
            // Nothing happens between virtual ticks: all the rest at once.
            const int64_t n = TicksTo(t, end, TickSeconds * feed);
            lastFeed = feed;
            const double last = t + static_cast<double>(n - 1) * (TickSeconds * feed);
            t += static_cast<double>(n) * (TickSeconds * feed);
            TickAtOnce(n, [&] { advance(last); });
            continue;
        }
        advance(t);
        if (touched && touched()) {
            m_carriedTime = 0.0;
            return true;
        }
        feed = m_effectiveFeed.load();
        if (!(feed > 0.0) || !Finite(feed))
            feed = 0.0; // override 0: hold the position until raised or stopped
        else
            lastFeed = feed;
        t += TickSeconds * feed;
        Tick();
    }
    m_carriedTime = lastFeed > 0.0 ? std::clamp((t - length) / lastFeed, 0.0, TickSeconds) : 0.0;
    return false;
}

void Simulation::LineMoveMachine(const AxisVector& target, double feed)
{
    const AxisVector start = GetPositionNow();
    const AxisVector d = target - start;
    const double len = d.Length();
    if (len < Tolerance() || feed == 0.0 || !Finite(feed))
        return;
    Put(m_feedLimit, 1.5 * feed);
    Put(m_programmedFeed, feed);
    Put(m_effectiveFeed, m_feedOverride.load() * feed);
    try {
        Animate(d, len, false);
    } catch (const Error_t&) {
        Put(m_effectiveFeed, 0.0);
        throw;
    }
    SetPosition(target);
    Put(m_effectiveFeed, 0.0);
}

// ---------------------------------------------------------------- chain stage

void Simulation::SetCornerArc(const XyzVector& point, int motion, int kind)
{
    if (m_machineState == nullptr)
        return;
    m_machineState->SetStartPoint(point, kind);
    m_machineState->SetLetterVar('G', motion);
}

void Simulation::WaitForMachine()
{
    if (m_machineState != nullptr)
        m_machineState->SetCurrPos(ToWork(GetPositionNow()));
}

void Simulation::SetLine(int line)
{
    // Only the thread that runs the chain writes the line.
    const int previous = m_currLine.exchange(line, std::memory_order_relaxed);
    if (line != previous && m_messages != nullptr)
        m_messages->Post(LineChanged{line});
}

void Simulation::AddLine(const AxisVector& target, double feed, bool rapid, const Condition* until, bool explicitC)
{
    if (m_machineState == nullptr)
        return;
    const Transformation* T = m_machineState->GetActiveTrans();
    // A probing move (UNTIL) ends where its condition is first met, as the
    // motion controller stops it; met before the start, nothing moves.
    const ActiveBackEndSignals inputs(this);
    std::function<bool()> touched;
    if (until != nullptr)
        touched = [&] { return until->Evaluate(*m_machineState, &inputs); };
    const auto stopHere = [&] {
        const AxisVector at = GetPositionNow();
        m_machineState->SetCurrPos(T != nullptr ? T->MachineToWork(at) : at);
        LogMessage(0x43, "probe move stopped at X%1.3f Y%1.3f Z%1.3f", at[0], at[1], at[2]);
    };
    if (touched && touched()) {
        stopHere();
        return;
    }
    const bool tangential = m_machineState->IsTangentialMode();
    AxisVector S = GetPositionNow();
    const AxisVector E = ToMachine(target);
    if (tangential && !explicitC)
        S[CAxis] = target[CAxis];
    AxisVector D = E - S;
    const double len = D.Length();
    const double tol = Tolerance();
    if (len < tol)
        return;
    double moveLen = len; // D's length, worked out again when the knife's turn is wrapped
    if (!rapid && !(feed > 0.0 && Finite(feed)))
        RaiseError(ErrorCode::FeedTooSmall); // a feed move without feed would never end
    m_machineState->SetCurrLine(m_currLine);

    bool settled = false;
    if (rapid) {
        if (tangential && std::fabs(D[CAxis]) > tol) {
            while (D[CAxis] > 180.0)
                D[CAxis] -= 360.0;
            while (D[CAxis] < -180.0)
                D[CAxis] += 360.0;
            moveLen = D.Length();
        }
        double slowest = 0.0; // seconds the slowest axis needs at its own maximum
        const std::shared_ptr<const AxisParameters> axes = TheAxisParameters();
        for (int i = 0; i < AxisVector::Size; ++i) {
            const double v = axes->Axis[i].MaxVelocity;
            if (D[i] != 0.0 && v > 0.0)
                slowest = std::max(slowest, std::fabs(D[i]) / v);
        }
        const double speed = slowest > 0.0 ? moveLen / slowest : 0.0;
        if (!(speed > 0.0) || !Finite(speed))
            RaiseError(ErrorCode::FeedTooSmall); // no axis of the move has a velocity: it would never end
        Put(m_programmedFeed, speed);
        Put(m_feedLimit, speed);
        // The override scales rapids down; above 100 % no axis may exceed its maximum.
        Put(m_effectiveFeed, std::min(speed * m_feedOverride.load(), speed));
    } else {
        Put(m_programmedFeed, feed);
        Put(m_effectiveFeed, m_feedOverride.load() * feed);
        const double limit = LimitByAxes(D, 1.5 * feed);
        // Limited again by the same move, a limit no axis lowered stays as it
        // is: the animation then need not work it out a second time.
        settled = limit == 1.5 * feed && Finite(limit);
        Put(m_feedLimit, limit);
        CapEffectiveFeed();
        if (tangential) {
            AxisVector p = GetPositionNow();
            p[CAxis] = target[CAxis];
            SetPosition(p);
        }
    }
    try {
        if (!rapid && !touched && T != nullptr && T->IsSurfaceMapped()) {
            // Cut the straight work-space line into pieces of about one tick.
            const AxisVector W0 = m_machineState->GetCurrPos();
            const AxisVector Dw = target - W0;
            const double Lw = Dw.Length();
            const double scale = T->GetScale() != 0.0 ? T->GetScale() : 1.0;
            double step = feed * TickSeconds / scale;
            double s = 0.0;
            AxisVector from = S;
            int guard = 0;
            while (s < Lw && Lw > 0.0) {
                s += step;
                const bool last = s >= Lw;
                if (last)
                    s = Lw;
                const double nominal = std::max(TickSeconds * m_effectiveFeed.load(), tol);
                const AxisVector piece = T->WorkToMachine(W0 + Dw * (s / Lw));
                const AxisVector d = piece - from;
                const double l = d.Length();
                if (!last && RetuneTickStep(l, nominal, s, step, guard))
                    continue;
                CheckPiece(from, piece, ErrorCode::NumberOutOfRange);
                if (l >= tol)
                    Animate(d, l, false);
                from = piece;
                SetPosition(piece);
            }
        } else if (Animate(D, moveLen, rapid || settled, touched)) {
            stopHere();
            return;
        }
    } catch (const Error_t&) {
        Put(m_effectiveFeed, 0.0);
        throw;
    }
    m_machineState->SetCurrPos(target);
    SetPosition(E);
}

void Simulation::AddArc(const AxisVector& target, const XyzVector& centre, double feed, int plane, bool clockwise)
{
    if (m_machineState == nullptr)
        return;
    if (plane < 0 || plane > 2)
        RaiseError(ErrorCode::ArcOutOfRange);
    const Transformation* T = m_machineState->GetActiveTrans();
    const int n = plane;
    const int i1 = (n + 1) % 3;
    const int i2 = (n + 2) % 3;
    const bool tangential = m_machineState->IsTangentialMode();
    const AxisVector S = m_machineState->GetCurrPos();

    // Planned by the interpreter already, as a rule: then a lookup.
    const ArcPlan plan = PlanArc(*m_machineState, XyzVector(S), centre, XyzVector(target), clockwise, n);
    const double r = plan.radius, a0 = plan.startAngle, a1 = plan.endAngle, sweep = plan.sweep;
    // The start radius may differ from the end radius by up to the centre
    // tolerance: the radius then changes evenly along the sweep.
    const double rs = plan.startRadius;
    double tanTime = 0.0;
    if (tangential) {
        if (n != 2)
            RaiseError(ErrorCode::KnifeArcPlane);
        const double v = TheAxisParameters()->Axis[CAxis].MaxVelocity;
        tanTime = v > 0.0 ? std::fabs(sweep) / v : 0.0;
    }
    const int lim = plan.limits;
    if (lim & LimitKeepOut)
        RaiseError(ErrorCode::KeepOutCollision);
    if (lim != 0)
        RaiseError(ErrorCode::ArcOutOfRange);

    const double k = T != nullptr && T->GetScale() != 0.0 ? T->GetScale() : 1.0;
    const double R = r * k;
    const double dh = target[n] - S[n];
    const double arcLen = std::fabs(a1 - a0) * 0.5 * (r + rs) * Pi / 180.0;
    const double L = std::hypot(arcLen, dh);
    const double Lm = L * k;
    const double tol = Tolerance();
    if (Lm < tol)
        return;
    if (std::fabs(sweep) < 90.0 && (1.0 - std::cos(sweep * Pi / 180.0)) * R < tol) {
        AddLine(target, feed, false, nullptr, false);
        return;
    }
    if (!(feed > 0.0) || !Finite(feed))
        RaiseError(ErrorCode::FeedTooSmall);
    const double duration = std::max(Lm / feed, tanTime);
    const double cOffset = a1 > a0 ? 90.0 : -90.0;

    m_machineState->SetCurrLine(m_currLine);
    Put(m_programmedFeed, feed);
    Put(m_effectiveFeed, m_feedOverride.load() * feed);
    const double limit = LimitOnArc(T, n, arcLen * k, dh * k, R, 1.5 * feed);
    Put(m_feedLimit, limit);
    CapEffectiveFeed();

    // Every field an arc's pose reads; filled in place when the arc publishes
    // its first point, which a virtual clock's run often never needs.
    const auto fillPose = [&](MovePose& pose) {
        pose.shape = MovePose::Shape::Arc;
        pose.start = S;
        pose.centre1 = centre[i1];
        pose.centre2 = centre[i2];
        pose.a0 = a0;
        pose.a1 = a1;
        pose.rs = rs;
        pose.r = r;
        pose.dh = dh;
        pose.n = n;
        pose.i1 = i1;
        pose.i2 = i2;
        pose.tangential = tangential;
        pose.cAxis = CAxis;
        pose.cOffset = cOffset;
        pose.hasTrans = T != nullptr;
        if (T != nullptr)
            pose.trans = *T;
    };
    try {
        if (T == nullptr || !T->IsDistorted()) {
            // Progress is the fraction u of the arc, advanced per tick by the
            // share of the whole duration that the tick runs at the current
            // feed. Measured so, a scaled arc and one slowed down by the knife
            // turning are animated from end to end.
            auto ratioAt = [&](double eff) { return eff > 0.0 && Finite(eff) ? eff / feed : 0.0; };
            double seenFeed = m_effectiveFeed.load();
            double ratio = ratioAt(seenFeed);
            double lastRatio = ratio;
            double u = m_carriedTime * ratio / duration;
            // The step of u is worked out again only when the feed changed.
            double stepU = TickSeconds * ratio / duration;
            const double end = 1.0 - 1e-12;
            // As for a line: the pose starts with the first point a tick publishes.
            bool posed = false;
            const auto advance = [&](double progress) {
                if (posed) {
                    Advance(progress);
                } else {
                    BeginPose(fillPose, progress);
                    posed = true;
                }
            };
            while (end > u) {
                if (m_clock.IsVirtual() && stepU > 0.0 && m_effectiveFeed.load() == seenFeed) {
                    const int64_t ticks = TicksTo(u, end, stepU);
                    if (ratio > 0.0)
                        lastRatio = ratio;
                    const double last = u + static_cast<double>(ticks - 1) * stepU;
                    u += static_cast<double>(ticks) * stepU;
                    TickAtOnce(ticks, [&] { advance(last); });
                    continue;
                }
                advance(u);
                if (const double eff = m_effectiveFeed.load(); !(eff == seenFeed)) {
                    seenFeed = eff;
                    ratio = ratioAt(eff);
                    stepU = TickSeconds * ratio / duration;
                }
                if (ratio > 0.0)
                    lastRatio = ratio;
                u += stepU;
                Tick();
            }
            m_carriedTime = lastRatio > 0.0 ? std::clamp((u - 1.0) * duration / lastRatio, 0.0, TickSeconds) : 0.0;
        } else {
            MovePose pose;
            fillPose(pose);
            double f = TickSeconds / duration;
            AxisVector M = GetPositionNow();
            double u = f;
            int guard = 0;
            while (u <= 1.0) {
                const double nominal = std::max(TickSeconds * m_effectiveFeed.load(), tol);
                const double a = a0 + (a1 - a0) * u;
                AxisVector P = T->WorkToMachine(pose.ArcWorkPoint(u));
                if (tangential)
                    P[CAxis] = a + cOffset;
                const AxisVector D = P - M;
                const double len = D.Length();
                if (RetuneTickStep(len, nominal, u, f, guard)) {
                    u += f;
                    continue;
                }
                CheckPiece(M, P, ErrorCode::NumberOutOfRange);
                if (len >= tol)
                    Animate(D, len, false);
                M = P;
                SetPosition(P);
                u += f;
            }
        }
    } catch (const Error_t&) {
        Put(m_effectiveFeed, 0.0);
        throw;
    }
    m_machineState->SetCurrPos(target);
    SetPosition(ToMachine(target));
}

void Simulation::Dwell(double seconds, const Condition* until, const ConditionSignals* signals)
{
    if (!(seconds > 0.0) || !Finite(seconds))
        return;
    if (until != nullptr) {
        // Tick by tick, as the real machine polls: it ends when the condition holds.
        const ActiveBackEndSignals own(this);
        const ConditionSignals* read = signals != nullptr ? signals : &own;
        m_carriedTime += seconds;
        while (m_carriedTime >= TickSeconds - 1e-9) {
            if (until->Evaluate(*m_machineState, read)) {
                m_carriedTime = 0.0;
                return;
            }
            m_carriedTime = std::max(0.0, m_carriedTime - TickSeconds);
            Tick();
        }
        return;
    }
    m_carriedTime += seconds;
    // The margin keeps rounding in the repeated subtraction from losing a tick.
    constexpr double margin = 1e-9;
    while (m_clock.IsVirtual() && m_carriedTime >= TickSeconds - margin) {
        // The ticks the loop below would count, at once.
        const double whole = std::floor((m_carriedTime - (TickSeconds - margin)) / TickSeconds);
        int64_t n = static_cast<int64_t>(std::min(whole, MostTicks - 1)) + 1;
        while (n > 1 && m_carriedTime - static_cast<double>(n - 1) * TickSeconds < TickSeconds - margin)
            --n;
        m_carriedTime = std::max(0.0, m_carriedTime - static_cast<double>(n) * TickSeconds);
        Tick(n);
    }
    while (m_carriedTime >= TickSeconds - margin) {
        m_carriedTime = std::max(0.0, m_carriedTime - TickSeconds);
        Tick();
    }
}

void Simulation::ReferenceAxes(int mask)
{
    AxisVector p = GetPositionNow();
    for (int i = 0; i < AxisVector::Size; ++i) {
        if (!TheAxisMapping()->IsChannelUsed(i) || (mask & (1 << i)) == 0)
            continue;
        p[i] = TheAxisParameters()->Axis[i].HomedPosition(p[i]);
    }
    SetPosition(p);
}

void Simulation::Pause()
{
    // The machine stands while it waits: no feed to show.
    Put(m_effectiveFeed, 0.0);
    Put(m_programmedFeed, 0.0);
    SetFlags(StatePaused);
    ClearFlags(StateBusy);
    // Waits in tick steps (not longer) so that a stop ends a paused run as
    // quickly as a moving one.
    while (HasFlags(StatePaused)) {
        m_clock.SleepFor(TickMicros);
        m_tickDeadline = m_clock.NowMicros();
        CheckBreak(0);
    }
}

void Simulation::AddCmd(const StateCmd& cmd)
{
    if (m_machineState == nullptr)
        return;
    m_machineState->SetCurrLine(m_currLine);
    // Most commands only set a word of the machine state (two or more a line).
    switch (cmd.code) {
    case 'G':
        if (cmd.num == 4) {
            Dwell(cmd.arg, cmd.condition, cmd.signals);
        } else if (cmd.num == 74) {
            const double m = cmd.arg;
            ReferenceAxes(Finite(m) && m >= INT32_MIN && m <= INT32_MAX ? static_cast<int>(m) : 0);
        }
        break;
    case 'M':
        if (cmd.num == 0 || cmd.num == 1)
            Pause();
        else if (cmd.num == 3)
            Put(m_spindleSpeed, m_programmedS.load());
        else if (cmd.num == 4)
            Put(m_spindleSpeed, -m_programmedS.load());
        else if (cmd.num == 5)
            Put(m_spindleSpeed, 0.0);
        break;
    case 'S': {
        double s = Finite(cmd.arg) ? cmd.arg : 0.0;
        const double limit = m_maxRpm.load();
        if (limit != 0.0) {
            s = std::min(s, limit);
            if (m_spindleOverride.load() * s / 100.0 > limit)
                m_spindleOverride = 100.0;
        }
        Put(m_programmedS, s);
        if (m_machineState->GetModeBit(MsbSpindleCw))
            Put(m_spindleSpeed, s);
        else if (m_machineState->GetModeBit(MsbSpindleCcw))
            Put(m_spindleSpeed, -s);
        break;
    }
    default:
        break;
    }
    ExecuteStateChange(*m_machineState, cmd);
}

// ---------------------------------------------------------------- jog and positioning

void Simulation::HandleMoveError(const Error_t& e)
{
    Put(m_effectiveFeed, 0.0);
    Put(m_programmedFeed, 0.0);
    if (!e.Is(ErrorCode::UserBreak))
        Print(e.GetText());
}

// Runs a jog or positioning move after its command was answered; errors end
// the move, never the worker.
void Simulation::RunMove(const std::function<void()>& move)
{
    try {
        move();
    } catch (const Error_t& e) {
        HandleMoveError(e);
    } catch (const std::exception& e) {
        LogMessage(LogAlways | LogError, "Simulation: move ended by exception: %s", e.what());
    }
    Put(m_effectiveFeed, 0.0);
    Put(m_programmedFeed, 0.0);
    ClearFlags(StateBusy);
}

void Simulation::ServeJog(Cmd& cmd, JogRequest jog)
{
    BeginMotionCommand();
    SetLine(0);
    cmd.Reply();
    RunMove([&] { RunJog(jog); });
}

void Simulation::RunJog(const JogRequest& jog)
{
    const int axis = jog.axis;
    const int axis2 = jog.axis2;
    if (m_machineState == nullptr || axis < 0 || axis >= AxisVector::Size || axis2 >= AxisVector::Size)
        return;
    AxisVector J;
    J[axis] = jog.positive ? 1.0 : -1.0;
    if (axis2 >= 0)
        J[axis2] = jog.positive2 ? 1.0 : -1.0;
    const AxisVector start = GetPositionNow();
    double feed = jog.feed; // the jog step rewrites 0 to the fastest allowed
    AxisVector target = ComputeJogStep(start, J, feed, jog.step, jog.snap);
    if (m_machineState->SoftLimitsEnabled()) {
        AxisVector clipped = target;
        if (ClipAtKeepOutArea(XyzVector(start), clipped) && AxisVectorsEqual(clipped, start))
            RaiseError(ErrorCode::KeepOutCollision);
        target = clipped;
    }
    const Transformation* T = m_machineState->GetActiveTrans();
    if (T == nullptr || !T->IsSurfaceMapped()) {
        LineMoveMachine(target, feed);
        return;
    }
    const AxisVector W0 = T->MachineToWork(start);
    const AxisVector D = T->MachineToWork(target) - W0;
    const double L = D.Length();
    const double scale = T->GetScale() != 0.0 ? T->GetScale() : 1.0;
    double stepLen = feed * TickSeconds / scale;
    const double nominal = std::max(feed * TickSeconds, Tolerance());
    double s = 0.0;
    int guard = 0;
    while (L > s && stepLen > 0.0) {
        s += stepLen;
        const bool last = s >= L;
        if (last)
            s = L;
        const AxisVector P = T->WorkToMachine(W0 + D * (s / L));
        const double dist = (P - GetPositionNow()).Length();
        if (!last && RetuneTickStep(dist, nominal, s, stepLen, guard))
            continue;
        CheckPiece(GetPositionNow(), P, ErrorCode::NumberOutOfRange);
        LineMoveMachine(P, feed);
    }
}

void Simulation::ServeMoveTo(Cmd& cmd, MoveToCmd move)
{
    BeginMotionCommand();
    SetLine(0);
    cmd.Reply();
    RunMove([&] { RunMoveTo(move); });
}

void Simulation::Home(int axisMask)
{
    Post(HomeCmd{.axisMask = axisMask});
}

void Simulation::ServeHome(Cmd& cmd, HomeCmd home)
{
    BeginMotionCommand();
    SetLine(0);
    cmd.Reply();
    RunMove([&] { RunHome(home.axisMask); });
}

void Simulation::RunHome(int axisMask)
{
    const auto axes = TheAxisParameters();
    const auto mapping = TheAxisMapping();
    constexpr int ZAxis = 2;
    int homing = 0;
    for (int c = 0; c < AxisVector::Size; ++c) {
        const bool asked = axisMask == -1 ? !axes->Axis[c].HomeExclude : (axisMask & (1 << c)) != 0;
        if (asked && mapping->IsChannelUsed(c))
            homing |= 1 << c;
    }
    // Z clears the work first; the others follow together at the slowest
    // of their homing speeds.
    for (const int group : {homing & (1 << ZAxis), homing & ~(1 << ZAxis)}) {
        if (group == 0)
            continue;
        AxisVector target = GetPositionNow();
        double speed = 0.0;
        for (int c = 0; c < AxisVector::Size; ++c) {
            if ((group & (1 << c)) == 0)
                continue;
            target[c] = axes->Axis[c].HomedPosition(target[c]);
            const double v = axes->Axis[c].RefVelocity;
            speed = speed == 0.0 || v < speed ? v : speed;
        }
        LineMoveMachine(target, speed);
    }
    m_homedMask = m_homedMask.load() | homing;
    int needed = 0;
    for (int c = 0; c < AxisVector::Size; ++c)
        if (mapping->IsChannelUsed(c) && !axes->Axis[c].HomeExclude)
            needed |= 1 << c;
    if (m_machineState != nullptr && (m_homedMask.load() & needed) == needed)
        m_machineState->SetModeBit(MsbAllHomed, true);
}

void Simulation::RunMoveTo(const MoveToCmd& move)
{
    const AxisVector& target = move.target;
    const double safeZ = move.safeZ;
    double feed = move.feed;
    if (!(feed > 0.0) || !Finite(feed)) {
        double fastest = 0.0;
        for (const AxisParams& a : TheAxisParameters()->Axis)
            fastest = std::max(fastest, a.MaxVelocity);
        feed = 3.0 * fastest;
    }
    constexpr int ZAxis = 2;
    const int wChannel = TheGeneralSettings()->TreatWasZ ? TheAxisMapping()->GetChannelOfLetter('W') : -1;
    const bool liftW = wChannel >= 0 && wChannel < AxisVector::Size;
    const double w = liftW ? std::max(target[wChannel], GetPositionNow()[wChannel]) : 0.0;
    if (!move.direct) {
        AxisVector up = GetPositionNow();
        up[ZAxis] = safeZ;
        if (liftW)
            up[wChannel] = w;
        LineMoveMachine(up, feed);
        AxisVector over = target;
        over[ZAxis] = safeZ;
        if (liftW)
            over[wChannel] = w;
        LineMoveMachine(over, feed);
    }
    LineMoveMachine(target, feed);
}
