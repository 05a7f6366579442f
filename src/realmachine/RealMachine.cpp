#include "realmachine/RealMachine.h"

#include "coordinates/Transformation.h"
#include "driver/NetworkBuffer.h"
#include "foundation/AxisCounts.h"
#include "foundation/Clock.h"
#include "foundation/Error_t.h"
#include "foundation/FormatString.h"
#include "foundation/LogMessage.h"
#include "foundation/MathUtils.h"
#include "foundation/Overloaded.h"
#include "foundation/Print.h"
#include "foundation/UiMessageQueue.h"
#include "interpreter/Condition.h"
#include "interpreter/MachineState.h"
#include "interpreter/MachineStateBit.h"
#include "interpreter/MotionLimits.h"
#include "interpreter/StateChange.h"
#include "motion/ActiveBackEndSignals.h"
#include "motion/ProgramRunner.h"
#include "parameters/AxisMapping.h"
#include "parameters/AxisParameters.h"
#include "parameters/GeneralSettings.h"
#include "parameters/MachineKinds.h"
#include "parameters/SettingsPin.h"
#include "parameters/SettingsStore.h"
#include "realmachine/ArcOkWindow.h"
#include "realmachine/CornerLimits.h"
#include "realmachine/MotionModule.h"
#include "realmachine/RealMachineIo.h"
#include "realmachine/ThcScale.h"
#include "realmachine/TraceBuffer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <utility>
#include <variant>

namespace {

constexpr int LogStop = 0x23;
constexpr int LogChain = 0x804;
constexpr int CAxis = 5;
constexpr double Pi = 3.14159265358979323846;
// Feed moves are planned at FeedHeadroom times their feed and the module's
// override brings them back by FeedFactor, so that the operator's override can
// reach 150 % before the module's limit of 100 %.
constexpr double FeedHeadroom = 1.5;
constexpr double FeedFactor = 2.0 / 3.0;
constexpr uint32_t StartClears = BackEnd::StateBreak | BackEnd::StatePaused | BackEnd::StateEndedOk |
                                 BackEnd::StateEndedError | RealMachine::StateBreakCaught | BackEnd::StateDeferredBreak;
constexpr uint32_t ResumeClears = StartClears & ~BackEnd::StateEndedOk;

// The module's feed factor of a feed move planned at `planned` for the feed
// `programmed`. Where a limit cut the headroom, 100 % must still run the
// programmed feed or the limit: the factor rises. The module's override stops
// at 100 %, so no override takes the move past the velocity it was planned at.
double HeadroomFactor(double programmed, double planned)
{
    if (!(planned < programmed * FeedHeadroom) || !(planned > 0.0))
        return FeedFactor;
    return programmed / planned;
}

bool IsFiniteValue(double v)
{
    return std::isfinite(v);
}

double LargestMaxVelocity()
{
    double v = 0.0;
    for (const AxisParams& a : TheAxisParameters()->Axis)
        v = std::max(v, a.MaxVelocity);
    return v;
}

AxisVector Normalized(AxisVector v)
{
    NormalizeDirection(v);
    return v;
}

PlanSegment LineSegment(const AxisVector& from, const AxisVector& to, double vel, bool tangential)
{
    PlanSegment s;
    s.end = to;
    s.delta = to - from;
    if (tangential)
        s.delta[CAxis] = 0.0;
    s.len = (to - from).Length();
    s.startDir = s.endDir = Normalized(s.delta);
    s.vel = vel;
    s.tangential = tangential;
    return s;
}

} // namespace

RealMachine::RealMachine(ProgramRunner* runner, MotionModule& module, Clock& clock)
    : m_runner(runner), m_module(module), m_clock(clock), m_streamer(module, m_host, clock), m_overrides(module)
{
    m_nominalS = TheGeneralSettings()->DefaultRPM;
}

RealMachine::~RealMachine()
{
    Shutdown();
}

// ---------------------------------------------------------------- connection

namespace {
// The counts an axis may move in one 5 ms tick, with room for overrides,
// compensation and rounding; 0 leaves it unchecked.
int32_t StepLimit(double maxVelocity, double countsPerUnit)
{
    const double perTick = std::fabs(maxVelocity * countsPerUnit) * 0.005;
    if (!(perTick > 0) || perTick > 1e8)
        return 0;
    return static_cast<int32_t>(std::ceil(2.0 * perTick)) + 8;
}
} // namespace

bool RealMachine::Connect(int axesPerPos, int bufferSize)
{
    if (IsRunning() || axesPerPos < 1 || axesPerPos > AxisCounts::Size || bufferSize <= QueueReserve)
        return false;
    if (m_machineState == nullptr)
        SetMachineState(&MachineState::Real());
    const auto mapping = TheAxisMapping();
    const auto axes = TheAxisParameters();
    AxisVector perUnit;
    int32_t stepLimits[AxisVector::Size] = {};
    for (int i = 0; i < AxisVector::Size; ++i) {
        const int c = mapping->GetChannelOfAxis(i);
        if (c < 0) {
            perUnit[i] = 1.0;
            continue;
        }
        const AxisParams& a = axes->Axis[c];
        const bool inverted = mapping->GetSlaveAxis(c) == i ? a.SlaveInverted : a.DirInverted;
        // The module counts the four edges of each step (quadrature).
        const double counts = 4.0 * a.Resolution;
        perUnit[i] = inverted ? -counts : counts;
        stepLimits[i] = StepLimit(a.MaxVelocity, counts);
    }
    m_axesPerPos = axesPerPos;
    m_countsPerUnit = perUnit;
    m_nominalS = TheGeneralSettings()->DefaultRPM;
    const int bufLimit = bufferSize - QueueReserve;

    bool ok = m_module.ClearBuffer() && m_module.SendNop();
    ok = ok && m_overrides.ChangeFeedOvr(100.0, 1.0, true) && m_overrides.ChangeSpindleOvr(100.0, 0.0, 0.0, true);
    AxisCounts counts;
    uint16_t ref = 0;
    ok = ok && m_module.GetPosition(counts.Data(), axesPerPos, &ref);
    if (!ok) {
        LogMessage(LogAlways | LogError, "RealMachine: the motion controller does not answer");
        return false;
    }
    // A status whose counts moved further than the axes can is not taken
    // (a flipped bit on the way); the knife axis's counter wraps.
    const int knife =
        TheGeneralSettings()->MachineType == MachineKinds::KnifeCutter ? mapping->GetMasterAxis(CAxis) : -1;
    if (knife >= 0 && knife < AxisVector::Size)
        stepLimits[knife] = 0;
    m_module.SetAxisStepLimits(stepLimits, axesPerPos);
    // The worker's waits inside the link end by the same rule as its own.
    m_module.LimitLinkWaits(static_cast<int>(StallMarginMicros));
    const char* implausible = nullptr;
    m_implausibleSeen = m_module.LinkImplausible(&implausible);
    m_execRef = m_refAtRest = ref;
    m_trace = std::make_unique<TraceBuffer>(bufLimit, ref, *m_machineState);
    m_streamer.Connect(perUnit, axesPerPos, bufLimit, ref, m_trace.get());
    m_streamer.GetCompensation().InitFromParameters(*axes);
    m_streamer.InitBacklashFilter(*axes);
    const auto general = TheGeneralSettings();
    m_knifeAxis = general->MachineType == MachineKinds::KnifeCutter ? mapping->GetMasterAxis(CAxis) : -1;
    if (m_knifeAxis >= axesPerPos)
        m_knifeAxis = -1;
    m_streamer.GetCompensation().SetKnifeAxis(m_knifeAxis);
    m_streamer.InitKnifeFilter(*axes, general->TanStopAngle, CAxis, m_knifeAxis);
    m_mist.SetHalfWidth(general->MistNozzles == 1 ? 90.0 : (general->MistNozzles == 2 ? 0.0 : 45.0));
    m_isEngraver = MachineKinds::IsEngraver(general->MachineType);
    m_isPlasma = general->MachineType == MachineKinds::PlasmaCutter;
    m_pwmTime = 0.0;
    UpdatePwm(m_isEngraver ? general->LaserBias / 100.0 : -1.0);
    m_streamer.SetToolState(&LookAhead());
    if (m_knifeAxis >= 0)
        counts[m_knifeAxis] = m_streamer.GetCompensation().FoldKnifeCount(counts[m_knifeAxis]);
    const AxisVector at = m_streamer.GetCompensation().ActPosFromCounts(counts, 0, m_machineState);
    m_prevActPos = at;
    m_streamer.SetPosition(at);
    m_planner.SetPlanPos(at);
    PublishActualPosition(at);
    {
        std::lock_guard<std::mutex> g(m_actLock);
        m_linkLoss.clear();
    }
    m_safety.SetMotionState(SafetyPlc::Idle);
    SetLinkState(true);
    m_connected = true;
    return true;
}

// ---------------------------------------------------------------- commands

bool RealMachine::StartThread()
{
    StateChange::Init();
    if (!Start())
        return false;
    // One answered command: the worker is in its loop before anything else is posted.
    Post(SyncChainCmd{});
    return IsRunning();
}

void RealMachine::SyncChain()
{
    Post(SyncChainCmd{});
}

void RealMachine::Home(int axisMask)
{
    Post(HomeCmd{.axisMask = axisMask});
}

void RealMachine::PollIo()
{
    Post(PollIoCmd{});
}

void RealMachine::EnableModbus(bool on)
{
    if (m_io != nullptr)
        m_io->EnableModbus(on);
}

void RealMachine::SetFeedOverride(double percent)
{
    if (IsFiniteValue(percent))
        Post(FeedOverrideCmd{.percent = percent});
}

void RealMachine::SetSpindleOverride(double percent)
{
    if (IsFiniteValue(percent))
        Post(SpindleOverrideCmd{.percent = percent});
}

void RealMachine::ResetSpindleOverride()
{
    Post(SpindleOverrideCmd{.percent = 100.0, .reset = true});
}

void RealMachine::WorkerMain()
{
    m_workerThread = std::this_thread::get_id();
    while (!HasFlags(StateTerminate)) {
        if (Cmd* cmd = GetCommand())
            Serve(*cmd, false);
    }
}

void RealMachine::Serve(Cmd& cmd, bool nested)
{
    // Inside a running operation (also while paused, when busy is clear) a
    // second motion command would nest in the first: answer and ignore it.
    if (StartsMotion(cmd.command) && (nested || HasFlags(StateBusy))) {
        cmd.Reply();
        return;
    }
    const SettingsPin pin(TheSettingsStore());
    // Kept for the time the command is served, however it ends.
    struct ManualScope {
        std::atomic<ManualMotion>& current;
        ManualMotion before;
        ManualScope(std::atomic<ManualMotion>& c, ManualMotion now) : current(c), before(c.load()) { current = now; }
        ~ManualScope() { current = before; }
        ManualScope(const ManualScope&) = delete;
        ManualScope& operator=(const ManualScope&) = delete;
    };
    const bool jogging = std::holds_alternative<JogCmd>(cmd.command) || std::holds_alternative<MoveToCmd>(cmd.command);
    const ManualScope scope(m_manualMotion, jogging                                        ? ManualMotion::Jog
                                            : std::holds_alternative<HomeCmd>(cmd.command) ? ManualMotion::Homing
                                                                                           : m_manualMotion.load());
    std::visit(
        Overloaded{
            [&](const RunProgramCmd& run) { ServeRun(cmd, run); },
            [&](const JogCmd& jog) {
                const JogRequest request = jog.request;
                ServeMove(cmd, [this, request] {
                    // Continuous jogs run to the soft limit and end with the stop.
                    AxisVector direction;
                    if (request.axis < 0 || request.axis >= AxisVector::Size || request.axis2 >= AxisVector::Size)
                        return;
                    direction[request.axis] = request.positive ? 1.0 : -1.0;
                    if (request.axis2 >= 0)
                        direction[request.axis2] = request.positive2 ? 1.0 : -1.0;
                    double feed = request.feed;
                    const AxisVector from = m_planner.GetPlanPos();
                    AxisVector to = ComputeJogStep(from, direction, feed, request.step, request.snap);
                    // A jog ends in front of the tool changer's keep-out area; one from there into it is refused.
                    if (m_machineState != nullptr && m_machineState->SoftLimitsEnabled()) {
                        AxisVector clipped = to;
                        if (ClipAtKeepOutArea(XyzVector(from), clipped) && AxisVectorsEqual(clipped, from))
                            RaiseError(ErrorCode::KeepOutCollision);
                        to = clipped;
                    }
                    if (!ArmJogCondition(from, to)) {
                        JogMove(to, LimitJogSpeedForDoor(feed));
                        return;
                    }
                    // The standard condition comes back once the jog has stopped, however it ends.
                    struct Restore {
                        RealMachine& m;
                        ~Restore()
                        {
                            m.m_activeStop.reset();
                            m.ArmStopConditionAnswered(nullptr);
                        }
                    } restore{*this};
                    JogMove(to, LimitJogSpeedForDoor(feed));
                    SyncPlannedPosition(false);
                });
            },
            [&](const MoveToCmd& move) {
                const MoveToCmd m = move;
                ServeMove(cmd, [this, m] {
                    const double feed = LimitJogSpeedForDoor(
                        m.feed > 0.0 && IsFiniteValue(m.feed) ? m.feed : 3.0 * LargestMaxVelocity());
                    constexpr int ZAxis = 2;
                    // A W axis treated as a second Z never goes down before the last move.
                    const int wCh = TheGeneralSettings()->TreatWasZ ? TheAxisMapping()->GetChannelOfLetter('W') : -1;
                    if (!m.direct) {
                        AxisVector up = m_planner.GetPlanPos();
                        const double w = wCh >= 0 ? std::max(m.target[wCh], up[wCh]) : 0.0;
                        up[ZAxis] = m.safeZ;
                        if (wCh >= 0)
                            up[wCh] = w;
                        PointToPointMove(up, feed);
                        AxisVector over = m.target;
                        over[ZAxis] = m.safeZ;
                        if (wCh >= 0)
                            over[wCh] = w;
                        PointToPointMove(over, feed);
                    }
                    PointToPointMove(m.target, feed);
                });
            },
            [&](const HomeCmd& home) {
                const int mask = home.axisMask;
                ServeMove(
                    cmd, [this, mask] { ExecuteHome(mask, false); }, false);
            },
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
            [&](const FeedOverrideCmd& o) {
                m_feedOvr = std::max(0.0, o.percent);
                // An idle change takes effect with the next move, whose set-up sends it.
                if (HasFlags(StateBusy))
                    ChangeFeedOvr();
                cmd.Reply();
            },
            [&](const SpindleOverrideCmd& o) {
                if (o.reset && m_connected && TheGeneralSettings()->MachineType == MachineKinds::PlasmaCutter)
                    ScaleThcVoltage();
                m_spindleOvr = std::max(0.0, o.percent);
                if (m_connected)
                    ChangeSpindleOvr();
                cmd.Reply();
            },
            [&](const TerminateCmd&) {
                SetFlags(StateTerminate);
                cmd.Reply();
            },
            [&](const PollIoCmd&) {
                if (!HasFlags(StateBusy)) {
                    DoPollIo(true);
                    TickNoMotionTimer();
                }
                cmd.Reply();
            },
            [&](const SyncChainCmd&) {
                if (m_connected && !nested)
                    WaitForMachine();
                cmd.Reply();
            },
            [&](const QueueSetOutputCmd& out) {
                SwitchOutput(out.signal, out.on, true);
                cmd.Reply();
            },
            [&](const HandwheelJogCmd& wheel) { ServeHandwheel(cmd, wheel); },
            [&](const UnlockDoorCmd&) {
                UnlockDoorNow();
                cmd.Reply();
            },
            [&](const ThcCmd& thc) {
                if (m_thc.SetArcOk(thc.on) && HasFlags(StateBusy))
                    ApplyThc();
                cmd.Reply();
            },
            [&](const SetSignalCmd& pwm) {
                ExecutePwmCommand(pwm.signal, pwm.value, pwm.on, 0.0);
                cmd.Reply();
            },
            [&](const auto&) { cmd.Reply(); },
        },
        cmd.command);
}

bool RealMachine::BeginCommand()
{
    if (HasFlags(StateBusy))
        return false;
    ClearFlags(StartClears);
    SetFlags(StateBusy);
    m_broken = false;
    return true;
}

void RealMachine::ServeRun(Cmd& cmd, const RunProgramCmd& run)
{
    BeginCommand();
    m_thc.Arm();
    const std::optional<std::string> mdi = run.mdiText;
    cmd.Reply();

    bool ok = m_connected;
    if (!ok)
        Print(Error_t(ErrorCode::NetworkError).GetText());
    if (m_runner != nullptr && m_machineState != nullptr && m_connected) {
        m_programRunning = true;
        try {
            ok = m_runner->Run(*this, *m_machineState, mdi ? &*mdi : nullptr);
        } catch (const Error_t& e) {
            LogMessage(LogAlways | LogError, "RealMachine: run ended by error %d", e.GetCode());
            ok = false;
        } catch (const std::exception& e) {
            // The worker outlives any run: the machine stays usable.
            LogMessage(LogAlways | LogError, "RealMachine: run ended by exception: %s", e.what());
            ok = false;
        }
        m_programRunning = false;
        // With the link gone nobody knows whether the last moves ran: the
        // run has not completed.
        if (!IsLinkUp())
            ok = false;
    }
    m_actSpeed = 0.0;
    EndThcWithRun();
    ClearFlags(StateBusy | StateDeferredBreak | StatePaused);
    if (!ok)
        SetFlags(StateEndedError);
    if (!HasFlags(StateBreak) && !m_broken)
        SetFlags(StateEndedOk);
}

void RealMachine::EndThcWithRun()
{
    const bool wasOn = m_thc.IsActive();
    m_thc.Disarm();
    // A run stopped mid-cut, or without M47, must not leave the controller
    // following the arc voltage while the operator jogs.
    if (!wasOn || !m_connected || !IsLinkUp())
        return;
    try {
        ApplyThc();
    } catch (const Error_t& e) {
        LogMessage(LogAlways | LogError, "RealMachine: THC off after the run failed: %d", e.GetCode());
    }
}

void RealMachine::ServeMove(Cmd& cmd, const std::function<void()>& move, bool begin)
{
    BeginCommand();
    SetLine(0);
    cmd.Reply();
    if (m_connected) {
        try {
            if (begin)
                BeginMotion(true);
            move();
            InternalWaitStop(false);
        } catch (const Error_t& e) {
            if (!e.Is(ErrorCode::UserBreak))
                Print(e.GetText());
        }
        // A stop or an error leaves the module with queued positions: discard them.
        try {
            HandleBreak();
        } catch (const Error_t& e) {
            LogMessage(LogStop, "Move wind-down ended by error %d", e.GetCode());
        }
        StartEndMotionTimer();
    }
    ClearFlags(StateBusy);
}

void RealMachine::ServeStop()
{
    if (m_runMode.load() != RunMode::Program)
        LogMessage(0x14, "StopJog/Prg != execStd");
    if (HasFlags(StateHandwheelJog)) {
        StopHandwheelJog();
        return;
    }
    const uint32_t f = m_flags.load();
    if ((f & (StateBusy | StatePaused)) == 0) {
        StartEndMotionTimer();
        return;
    }
    const bool paused = (f & StatePaused) != 0;
    // Only the stop's own macro runs on: it is the safe end the stop asked
    // for. Everything else, M53 P0 too, ends its motion now. A paused program
    // always takes the break: leaving the pause without it would let the
    // program go on as if resumed.
    if (!paused && m_runMode.load() == RunMode::StopMacro) {
        LogMessage(LogStop, "StopJog/Prg deferred Break");
        SetFlags(StateDeferredBreak);
    } else {
        LogMessage(LogStop, "StopJog/Prg stateBreak");
        SetFlags(StateBreak);
        m_broken = true;
        ClearFlags(StateDeferredBreak);
    }
    // The run still winds down (break, stop macro): busy until it has ended.
    if (paused)
        SetFlags(StateBusy);
    ClearFlags(StatePaused);
}

void RealMachine::ServeResume()
{
    if (!HasFlags(StatePaused))
        return;
    SetFlags(StateBusy);
    ClearFlags(ResumeClears);
}

int RealMachine::CheckBreak(int progress)
{
    (void)progress;
    if (IsRunning() && HasCommand()) {
        if (Cmd* cmd = GetCommand())
            Serve(*cmd, true);
    }
    const RunMode mode = m_runMode.load();
    if (HasFlags(StateBreak | StateTerminate) && !HasFlags(StateBreakCaught) &&
        (mode == RunMode::Program || mode == RunMode::StartMacro || mode == RunMode::EndMacro)) {
        // A stop that follows a lost link (the E-stop monitor's, say) does
        // not hide why the run ends.
        if (m_connected && !IsLinkUp())
            RaiseError(ErrorCode::NetworkError);
        LogMessage(LogStop, "Throw UserBreak m_state= %X", GetState());
        RaiseError(ErrorCode::UserBreak);
    }
    return GetState();
}

void RealMachine::RaiseError(ErrorCode code)
{
    RaiseError(Error_t(code));
}

void RealMachine::RaiseError(const Error_t& error)
{
    // During a run the interpreter raises it, so that it records line and column.
    if (m_programRunning && m_runner != nullptr)
        m_runner->ThrowError(static_cast<ErrorCode>(error.GetCode()));
    throw error;
}

// ---------------------------------------------------------------- chain stage

void RealMachine::SetMachineState(MachineState* state)
{
    FrontEnd::SetMachineState(state);
    if (state != nullptr && m_lookAhead == nullptr)
        m_lookAhead = std::make_unique<MachineState>(*state, "Lookahead");
}

MachineState& RealMachine::LookAhead()
{
    if (m_lookAhead == nullptr)
        SetMachineState(m_machineState != nullptr ? m_machineState : &MachineState::Real());
    return *m_lookAhead;
}

void RealMachine::SetLine(int line)
{
    const int previous = m_currLine.exchange(line, std::memory_order_relaxed);
    if (line != previous && m_messages != nullptr)
        m_messages->Post(LineChanged{line});
}

void RealMachine::StartProgram(const std::string& programName)
{
    LogMessage(LogChain, "StartProgram %s", programName.c_str());
    // The look-ahead runs ahead of the machine from where the machine is.
    if (m_machineState != nullptr) {
        LookAhead().Merge(*m_machineState);
        LookAhead().SetTangentialMode(m_machineState->IsTangentialMode());
    }
    m_streamer.SetTransformation(LookAhead().GetActiveTrans());
    LookAhead().SetCurrPos(m_machineState != nullptr ? m_machineState->GetCurrPos() : AxisVector());
}

void RealMachine::StopProgram()
{
    const bool held = HasFlags(StateBreakCaught);
    ClearFlags(ResumeClears);
    // The caught stop held the feed at 0; the end macro's moves, which lift
    // the tool out of the work, run at the override again.
    if (held && m_connected && IsLinkUp())
        ChangeFeedOvr();
}

void RealMachine::EndProgram()
{
    LogMessage(LogStop, "EndProgram m_state= %X", GetState());
    if (m_connected) {
        // The interpreter has finished with the run: whatever happens while the
        // last moves run out ends here, with the machine at rest.
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                HandleBreak();
                break;
            } catch (const Error_t& e) {
                LogMessage(LogAlways | LogError, "EndProgram: wind-down ended by error %d", e.GetCode());
                if (!HasFlags(StateBreak) && !e.Is(ErrorCode::UserBreak))
                    break;
            }
        }
        if (m_trace != nullptr)
            m_trace->WriteChange(m_streamer.GetLastRef(), GetLine(), 0.0, nullptr);
        // With the link gone nobody knows whether the last moves ran: a run
        // that met no error of its own ends with the link's, never completed;
        // so does one whose stop the link failed to carry out.
        const int32_t recorded = m_runner != nullptr ? m_runner->RecordedError() : 0;
        if (!IsLinkUp() && m_programRunning && m_runner != nullptr &&
            (recorded == 0 || recorded == CodeNumber(ErrorCode::UserBreak))) {
            try {
                m_runner->ThrowError(ErrorCode::NetworkError);
            } catch (const Error_t&) {
                LogMessage(LogStop, "EndProgram: the link was lost");
            }
        }
    }
    StartEndMotionTimer();
    LogMessage(LogStop, "EndProgram ok");
}

void RealMachine::WaitForMachine()
{
    if (HasFlags(StateBreak))
        HandleBreak();
    else
        SyncPlannedPosition(false);
}

void RealMachine::SetFeedFactor(double factor)
{
    if (factor != m_feedFactor) {
        m_feedFactor = factor;
        m_streamer.ForgetAcceleration();
    }
}

void RealMachine::AddSegment(PlanSegment segment)
{
    segment.line = GetLine();
    SegmentPlanner::Settings settings;
    settings.corner = CornerLimits::FromSettings(LookAhead().GetModeBit(MsbPathMode));
    settings.acc = MinWorkAccelXYZ();
    settings.blendTime = ToleranceBlendTime();
    // S words since the last cut go with this one when the path runs on
    // into it; a motion starting from rest applies them before it starts.
    if (m_isEngraver && m_engraverS.HasWords() && m_planner.HasPending())
        segment.spindle = m_engraverS.Take();
    m_planner.AddSegment(segment, settings);
}

void RealMachine::AddLine(const AxisVector& target, double feed, bool rapid, const Condition* until, bool explicitC)
{
    BeginMotion(false);
    MachineState& la = LookAhead();
    const Transformation* trans = la.GetActiveTrans();
    m_streamer.SetTransformation(trans);
    const AxisVector end = trans != nullptr ? trans->WorkToMachine(target) : target;
    const AxisVector from = m_planner.GetPlanPos();
    const double len = (end - from).Length();
    LogMessage(LogChain, "AddLine len=%f rapid=%d", len, rapid ? 1 : 0);
    if ((la.GetModeBit(MsbPathMode) && len < 0.1 * TheGeneralSettings()->TrajectTol) || len < PositionTolerance())
        return;
    if (until != nullptr) {
        ProbeLine(end, feed, *until);
        return;
    }
    if (rapid) {
        m_planner.DoLastMove(true);
        double v = LargestMaxVelocity();
        const double turn = end[CAxis] - from[CAxis];
        if (m_knifeAxis >= 0 && std::fabs(turn) > PositionTolerance()) {
            // The knife turns the short way, also where it is only positioned
            // between cuts: its present angle is counted the whole turns on
            // that bring it within half a turn of the target.
            const int turns = static_cast<int>(std::lround((turn - std::remainder(turn, 360.0)) / 360.0));
            if (turns != 0) {
                m_streamer.RelabelKnife(CAxis, turns);
                AxisVector relabelled = from;
                relabelled[CAxis] += 360.0 * turns;
                m_planner.SetPlanPos(relabelled);
                LogMessage(0x44, "Rapid CTurn oldC=%f newC=%f", relabelled[CAxis], end[CAxis]);
            }
            v = std::max(v, TheAxisParameters()->Axis[CAxis].MaxVelocity);
        }
        PointToPointMove(end, 3.0 * v);
    } else {
        if (!(feed > 0.0) || !IsFiniteValue(feed))
            RaiseError(ErrorCode::FeedTooSmall);
        SetFeedFactor(FeedFactor);
        const bool tangential = la.IsTangentialMode() && !explicitC;
        PlanSegment s = LineSegment(from, end, feed * FeedHeadroom, tangential);
        LimitVelocityByAxes(s.delta, s.vel);
        s.feedFactor = HeadroomFactor(feed, s.vel);
        ChangeFeedOvr();
        if (trans != nullptr && trans->IsSurfaceMapped()) {
            const AxisVector w0 = la.GetCurrPos();
            const AxisVector d = target - w0;
            const double lw = d.Length();
            const double scale = trans->GetScale() != 0.0 ? trans->GetScale() : 1.0;
            AddChords([&](double at) { return trans->WorkToMachine(w0 + d * (at / lw)); }, lw,
                      PositionStreamer::Tick * s.vel / scale, s.vel,
                      tangential ? ChordKnife::Programmed : ChordKnife::None, s.feedFactor);
        } else {
            AddSegment(s);
        }
    }
    la.SetCurrPos(target);
}

void RealMachine::AddChords(const std::function<AxisVector(double)>& pointAt, double total, double step, double vel,
                            ChordKnife knife, double feedFactor)
{
    // Chords of about one tick of travel follow the bent path; a chord the
    // transformation made too long or too short is cut once more with a
    // step scaled to the tick.
    const double tick = PositionStreamer::Tick * vel;
    const bool tangential = knife != ChordKnife::None;
    double s = step;
    bool fresh = true;
    for (;;) {
        if (s > total) {
            s = total;
            fresh = false;
        }
        AxisVector p = pointAt(s);
        const AxisVector from = m_planner.GetPlanPos();
        AxisVector travel = p - from;
        // The knife's turn is no travel: it turns while the chord is cut.
        if (tangential)
            travel[CAxis] = 0.0;
        const double len = travel.Length();
        if (knife == ChordKnife::AlongChord && len > 0.0) {
            // Each chord is cut with the knife along it, turned the short way.
            const double along = std::atan2(travel[1], travel[0]) * 180.0 / Pi;
            p[CAxis] = from[CAxis] + std::remainder(along - from[CAxis], 360.0);
        }
        if (fresh && len > 0.0 && (len > 1.4 * tick || len < 0.7 * tick)) {
            s -= step;
            step *= tick / len;
            s += step;
            LogMessage(LogChain, "AddChords new step=%1.3f", step);
            fresh = false;
            continue;
        }
        const int lim = CheckSoftLimits(LookAhead(), false, from, p, true);
        if (lim & LimitKeepOut)
            RaiseError(ErrorCode::KeepOutCollision);
        if (lim != 0)
            RaiseError(ErrorCode::NumberOutOfRange);
        if (len >= PositionTolerance()) {
            PlanSegment chord = LineSegment(from, p, vel, tangential);
            chord.len = len;
            chord.feedFactor = feedFactor;
            AddSegment(chord);
        }
        if (s >= total)
            return;
        s += step;
        fresh = true;
    }
}

void RealMachine::JogMove(const AxisVector& target, double speed)
{
    // The frame the operator sees: the look-ahead copy only follows a program.
    const Transformation* trans =
        m_machineState != nullptr ? m_machineState->GetActiveTrans() : LookAhead().GetActiveTrans();
    if (trans == nullptr || !trans->IsSurfaceMapped()) {
        PointToPointMove(target, speed);
        return;
    }
    // The tool keeps its height over the mapped surface: the straight line
    // runs in work coordinates and reaches the machine in chords of a tick.
    const AxisVector from = m_planner.GetPlanPos();
    const AxisVector w0 = trans->MachineToWork(from);
    const AxisVector d = trans->MachineToWork(target) - w0;
    const double length = d.Length();
    if (length < PositionTolerance())
        return;
    double v = speed;
    LimitVelocityByAxes(target - from, v);
    if (!(v > 0.0) || !IsFiniteValue(v))
        RaiseError(ErrorCode::FeedTooSmall);
    m_streamer.SetTransformation(trans);
    SetFeedFactor(1.0);
    ChangeFeedOvr();
    const double scale = trans->GetScale() != 0.0 ? trans->GetScale() : 1.0;
    AddChords([&](double at) { return trans->WorkToMachine(w0 + d * (at / length)); }, length,
              PositionStreamer::Tick * v / scale, v, ChordKnife::None, 1.0);
}

void RealMachine::AddArc(const AxisVector& target, const XyzVector& centre, double feed, int plane, bool clockwise)
{
    BeginMotion(false);
    if (plane < 0 || plane > 2)
        RaiseError(ErrorCode::ArcOutOfRange);
    MachineState& la = LookAhead();
    const Transformation* trans = la.GetActiveTrans();
    m_streamer.SetTransformation(trans);
    const int n = plane;
    const int a1 = (n + 1) % 3;
    const int a2 = (n + 2) % 3;
    const AxisVector start = la.GetCurrPos();
    double r = 0, a0 = 0, aE = 0, sweep = 0, tsx = 0, tsy = 0, tex = 0, tey = 0;
    ArcAngles(start[a1], start[a2], centre[a1], centre[a2], target[a1], target[a2], clockwise, r, a0, aE, sweep, tsx,
              tsy, tex, tey);
    const bool tangential = la.IsTangentialMode();
    double tanTime = 0.0;
    if (tangential) {
        if (n != 2)
            RaiseError(ErrorCode::KnifeArcPlane);
        const double vC = TheAxisParameters()->Axis[CAxis].MaxVelocity;
        tanTime = vC > 0.0 ? std::fabs(sweep) / vC : 0.0;
    }
    const int lim = CheckArcSoftLimits(la, XyzVector(start), centre, XyzVector(target), clockwise, n, r, a0, aE, sweep);
    if (lim & LimitKeepOut)
        RaiseError(ErrorCode::KeepOutCollision);
    if (lim != 0)
        RaiseError(ErrorCode::ArcOutOfRange);
    const double scale = trans != nullptr && trans->GetScale() != 0.0 ? trans->GetScale() : 1.0;
    const double planeLen = std::fabs(aE - a0) * r * Pi / 180.0;
    const double helix = target[n] - start[n];
    const double len = std::hypot(planeLen, helix) * scale;
    const double tol = PositionTolerance();
    if (len < tol)
        return;
    if (std::fabs(sweep) < 90.0 && tol > (1.0 - std::cos(sweep * Pi / 180.0)) * r * scale) {
        AddLine(target, feed, false, nullptr, false);
        return;
    }
    if (!(feed > 0.0) || !IsFiniteValue(feed))
        RaiseError(ErrorCode::FeedTooSmall);
    SetFeedFactor(FeedFactor);
    const double programmed = feed;
    feed *= FeedHeadroom;
    ChangeFeedOvr();

    if (trans != nullptr && trans->IsDistorted()) {
        const double duration = std::max(len / feed, tanTime);
        auto pointAt = [&](double u) {
            AxisVector w = start;
            double x = 0, y = 0;
            Utils::FromPolar(a0 + (aE - a0) * u, r, &x, &y);
            w[a1] = centre[a1] + x;
            w[a2] = centre[a2] + y;
            w[n] = start[n] + helix * u;
            return trans->WorkToMachine(w);
        };
        AddChords(pointAt, 1.0, PositionStreamer::Tick / duration, feed,
                  tangential ? ChordKnife::AlongChord : ChordKnife::None, FeedFactor);
        la.SetCurrPos(target);
        return;
    }

    CheckCircularVelocity(trans, n, planeLen * scale, helix * scale, r, feed);
    if (tanTime > len / feed)
        feed = len / tanTime;
    AxisVector startDir, endDir;
    startDir[a1] = tsx;
    startDir[a2] = tsy;
    endDir[a1] = tex;
    endDir[a2] = tey;
    startDir[n] = endDir[n] = planeLen > 0.0 ? helix / planeLen : 0.0;
    auto toMachine = [&](const AxisVector& w) { return trans != nullptr ? trans->WorkToMachine(w) : w; };
    PlanSegment s;
    s.feedFactor = HeadroomFactor(programmed, feed);
    s.end = toMachine(target);
    if (tangential) {
        // The knife ends along the end tangent, counted on from its start
        // angle through the sweep so that it never turns the long way.
        const double tangent = clockwise ? -90.0 : 90.0;
        const double endC = trans != nullptr ? trans->TransformAngle(aE + tangent) : aE + tangent;
        const double along = m_planner.GetPlanPos()[CAxis] + (aE - a0);
        s.end[CAxis] = along + std::remainder(endC - along, 360.0);
    }
    s.startDir = Normalized(toMachine(start + startDir) - m_planner.GetPlanPos());
    s.endDir = Normalized(toMachine(target + endDir) - s.end);
    s.delta = s.end - m_planner.GetPlanPos();
    if (tangential)
        s.delta[CAxis] = 0.0;
    s.len = len;
    s.vel = feed;
    s.isArc = true;
    s.tangential = tangential;
    s.radius = r;
    s.centre = centre;
    s.normalAxis = n;
    s.startAngle = a0 * Pi / 180.0;
    s.endAngle = aE * Pi / 180.0;
    AddSegment(s);
    la.SetCurrPos(target);
}

void RealMachine::SetCornerArc(const XyzVector& point, int motion, int kind)
{
    for (MachineState* state : {&LookAhead(), m_machineState}) {
        if (state == nullptr)
            continue;
        state->SetStartPoint(point, kind);
        state->SetLetterVar('G', motion);
    }
}

void RealMachine::PointToPointMove(const AxisVector& target, double velocity)
{
    const AxisVector from = m_planner.GetPlanPos();
    const AxisVector delta = target - from;
    const double len = delta.Length();
    if (len < PositionTolerance())
        return;
    LogMessage(0x44, "PointToPointMove enter");
    double v = velocity;
    LimitVelocityByAxes(delta, v);
    const double a = MaxAccelerationAlong(delta);
    if (a > 0.0)
        v = std::min(v, std::sqrt(len * a));
    if (!(v > 0.0) || !IsFiniteValue(v))
        RaiseError(ErrorCode::FeedTooSmall);
    const double vmax = std::max(LargestMaxVelocity(), v);
    SetFeedFactor(1.0);
    const auto general = TheGeneralSettings();
    double filterTime = 0.0;
    if (general->SCurveSpeed > 0.0 && v >= general->SCurveSpeed && a > 0.0)
        filterTime = std::max(general->SCurveRate * (v / a) / 100.0, general->SCurveTime / 1000.0);
    m_planner.ForgetFilterTime();
    m_streamer.StartNewPolyLine(a, vmax, filterTime, true);
    ChangeFeedOvr();
    PlanSegment s = LineSegment(from, target, v, false);
    s.start = from;
    s.line = GetLine();
    m_streamer.EmitSegment(s);
    m_streamer.ChangeVelocity(0.0);
    m_planner.SetPlanPos(target);
    LogMessage(0x44, "PointToPointMove exit");
}

void RealMachine::AddCmd(const StateCmd& cmd)
{
    const char c = cmd.code;
    // Motion modes and feeds keep the path blended; every other command ends
    // it at its position, so the change happens there.
    // An engraver's S goes along the path.
    const bool blends =
        (c == 'G' && cmd.num <= 3) || c == 'F' || c == 'I' || c == 'J' || c == 'K' || (c == 'S' && m_isEngraver);
    if (!blends) {
        m_planner.DoLastMove(true);
        LogMessage(LogStop, "AddCmd ! c=%c n=%d a=%f", c, cmd.num, cmd.arg);
    }
    if (c == 'G' && cmd.num == 4) {
        Dwell(cmd.arg, cmd.condition, cmd.signals);
        return;
    }
    if (c == 'G' && cmd.num == 74) {
        const double m = cmd.arg;
        ExecuteHome(IsFiniteValue(m) && m >= INT32_MIN && m <= INT32_MAX ? static_cast<int>(m) : 0, cmd.flag);
        return;
    }
    if (c == 'O') {
        SpindleCommand(cmd);
        return;
    }
    if (c == 'S' && !SpindleCommand(cmd))
        return;
    // The tool's use time runs from the spindle on to the spindle off, as the
    // program switches them (the reporting state lags behind the module).
    const bool spindleWasOn = LookAhead().GetModeBit(MsbSpindleCw) || LookAhead().GetModeBit(MsbSpindleCcw);
    // The interpreter has rotated or scaled the reporting state's own frame
    // with the machine at rest; the moves planned from here need it too.
    if (c == 'G' && (cmd.num == 51 || cmd.num == 68))
        TakeReportingTransformation(cmd.num == 51 ? "G51" : "G68");
    StateChange* change = StateChange::GetNewOrThrow(cmd);
    change->Execute(LookAhead());
    if (c == 'M' && (cmd.num == 3 || cmd.num == 4) && !spindleWasOn)
        MachineState::StartToolUseTimer();
    if (c == 'M' && cmd.num == 5 && spindleWasOn)
        (m_machineState != nullptr ? *m_machineState : LookAhead()).StopToolUseTimer();
    // The torch goes out at a standstill, without the arc watched any longer.
    if (c == 'M' && cmd.num == 5 && m_hasThc) {
        InternalWaitStop(false);
        if (m_io != nullptr)
            m_io->SetArcStop(false);
    }
    // The speed with the direction the change has just set.
    if ((c == 'M' && cmd.num >= 3 && cmd.num <= 5) || (c == 'S' && !m_isEngraver))
        UpdateSpindlePwm(false);
    if (c == 'm' && cmd.num == 3 && m_hasThc && m_io != nullptr)
        m_io->SetArcStop(true);
    if (c == 'M' && (cmd.num == 46 || cmd.num == 47))
        ThcCommand(cmd);
    if (c == 'M' && (cmd.num == 0 || cmd.num == 1)) {
        PropagateChange(change);
        PauseProgram();
        return;
    }
    if (c == 'M' && cmd.num == 50)
        ChangeFeedOvr();
    if (c == 'M' && cmd.num == 51)
        ChangeSpindleOvr();
    PropagateChange(change);
    // Into a program's own frames: once the machine has switched over, the
    // look-ahead plans in the frame the machine reports in.
    if (c == 'G' && cmd.num == 69 && !cmd.flag && m_machineState != nullptr && m_machineState->GetCurrTransNum() > 0) {
        InternalWaitStop(false);
        TakeReportingTransformation("G69");
    }
}

void RealMachine::TakeReportingTransformation(const char* what)
{
    MachineState& la = LookAhead();
    const bool own =
        m_machineState != nullptr && m_machineState->GetCurrTransNum() > 0 && !m_machineState->IsTransLevelGlobal();
    // At the global level both states convert through the work offset's shared node.
    if (own && la.GetActiveTrans() != m_machineState->GetActiveTrans()) {
        *la.GetActiveTrans() = *m_machineState->GetActiveTrans();
        la.PublishTrans();
    }
    LogMessage(LogChain, "AddCmd %s %s lookAhead=%d act=%d", what, own ? "copied" : "NO",
               la.GetActiveTrans()->IsActive() ? 1 : 0,
               m_machineState != nullptr && m_machineState->GetActiveTrans()->IsActive() ? 1 : 0);
}

void RealMachine::PropagateChange(StateChange* change)
{
    // With a segment pending the change goes with its last position; else
    // with the last position sent.
    if (m_planner.HasPending()) {
        m_streamer.GetChangeQueue().Add(change);
        return;
    }
    if (m_trace == nullptr) {
        if (m_machineState != nullptr)
            change->Execute(*m_machineState);
        change->Dispose();
        return;
    }
    const uint16_t ref = m_streamer.GetLastRef();
    if (!m_trace->WaitForRoom(ref, m_clock, [this] {
            DoPollIo(true);
            return IsLinkUp();
        })) {
        change->Dispose();
        throw Error_t(ErrorCode::NetworkError);
    }
    if (!m_trace->WriteChange(ref, GetLine(), m_streamer.SpeedShare() * m_streamer.GetCurrentVelocity(), change))
        change->Dispose();
}

void RealMachine::Dwell(double seconds, const Condition* until, const ConditionSignals* signals)
{
    InternalWaitStop(false);
    if (HasFlags(StateBreak) || !(seconds > 0.0) || !IsFiniteValue(seconds))
        return;
    LogMessage(LogStop, "Internal delay start %fs", seconds);
    if (m_trace != nullptr)
        m_trace->WriteChange(m_streamer.GetLastRef(), GetLine(), 0.0, nullptr);
    const ActiveBackEndSignals own(this);
    const int64_t end = m_clock.NowMicros() + static_cast<int64_t>(std::floor(seconds * 1e6 + 0.5));
    for (int64_t left = end - m_clock.NowMicros(); left > 0; left = end - m_clock.NowMicros()) {
        if (!IsLinkUp())
            RaiseError(ErrorCode::NetworkError);
        // Read after the poll before: a condition met ends the dwell at once.
        if (until != nullptr && m_machineState != nullptr &&
            until->Evaluate(*m_machineState, signals != nullptr ? signals : &own))
            return;
        WatchedWait(std::min(until != nullptr ? ConditionStepMicros : DelayStepMicros, left));
        CheckBreak(0);
        DoPollIo(true);
        TickNoMotionTimer();
        CheckMachineStop(false);
    }
    LogMessage(LogStop, "Internal delay end");
}

void RealMachine::PauseProgram()
{
    InternalWaitStop(false);
    StartEndMotionTimer();
    ClearFlags(StateBusy);
    SetFlags(StatePaused);
    while (HasFlags(StatePaused)) {
        CheckBreak(0);
        DoPollIo(true);
        TickNoMotionTimer();
        if (HasFlags(StatePaused))
            WatchedWait(PauseMicros);
    }
    // A stop that ended the pause breaks the program off here.
    CheckBreak(0);
}

// ---------------------------------------------------------------- stops and overrides

void RealMachine::CatchBreak()
{
    SetFlags(StateBreakCaught);
    CheckDriverResult(m_overrides.HoldFeed());
    m_streamer.ForgetVelocity();
    m_planner.DropPending();
}

void RealMachine::HandleBreak()
{
    LogMessage(LogStop, "HandleBreak m_state= %X", GetState());
    const bool breaking = HasFlags(StateBreak);
    if (!IsLinkUp()) {
        // Nothing reaches the module: what was planned is lost.
        m_planner.DropPending();
        SyncPlannedPosition(false);
        return;
    }
    if (breaking) {
        CatchBreak();
    } else {
        LogMessage(LogStop, "EndProgram LastMove");
        m_planner.DoLastMove(true);
    }
    m_streamer.SetBreakPending(breaking);
    m_streamer.ChangeVelocity(0.0);
    m_streamer.SetBreakPending(false);
    SyncPlannedPosition(false);
}

void RealMachine::SyncPlannedPosition(bool force)
{
    InternalWaitStop(force);
    const AxisVector at = GetActualPositionNow();
    m_planner.SetPlanPos(at);
    m_streamer.SetPosition(at);
    const Transformation* trans = m_machineState != nullptr ? m_machineState->GetActiveTrans() : nullptr;
    const AxisVector work = trans != nullptr ? trans->MachineToWork(at) : at;
    if (m_machineState != nullptr)
        m_machineState->SetCurrPos(work);
    LookAhead().SetCurrPos(work);
}

void RealMachine::InternalWaitStop(bool force)
{
    LogMessage(0x13, "InternalWaitStop start");
    if (m_probeMoveActive)
        LogMessage(0x43, "InternalWaitStop while homing!");
    if (!HasFlags(StateBreak)) {
        m_planner.DoLastMove(true);
        m_streamer.ChangeVelocity(0.0);
    }
    bool cleared = false;
    for (;;) {
        DoPollIo(true);
        // A machine stop while a program's last moves run out ends the run
        // with its code; at rest outside a run the stop is no error.
        // A probe move is watched until it stands still: its last positions may
        // all be queued before the condition is met.
        if ((m_programRunning || m_probeMoveActive) && !m_broken && !HasFlags(StateBreak))
            CheckMachineStop(false);
        const int level = m_bufLevel & 0x7FFF;
        const bool traceEmpty = m_trace == nullptr || m_trace->IsEmpty();
        // Nothing sent since the machine last came to rest.
        const bool sent = m_streamer.GetLastRef() != m_refAtRest;
        if (!sent && level == 0 && !force && traceEmpty) {
            LogMessage(0x25, "InternalWaitStop shortcut !moving && bufLevel==0");
            break;
        }
        if (!IsLinkUp())
            break;
        if ((m_modStatus & 0x1) == 0) {
            // An empty queue at rest short of the last position sent, or
            // cleared by the halted safety step, means the module dropped
            // positions: their references will never come. Records queued
            // behind the last position (outputs, PWM) are not counted in the
            // level and may still be on their way: they are waited for.
            const bool dropped =
                level == 0 && !traceEmpty &&
                (TraceBuffer::CmpRefNum(m_execRef, m_streamer.GetLastPositionRef()) < 0 || m_safety.IsHalted());
            const bool discard =
                (m_modStatus & 0xE) != 0 || force || dropped || (HasFlags(StateBreak) && (m_bufLevel & 0x8000));
            if (!cleared && discard) {
                // The module stopped with positions left: drop them and
                // continue from where the axes are.
                uint16_t ref = m_execRef;
                CheckDriverResult(m_module.ClearBuffer());
                // Synced outputs still queued went with the clear: the word as
                // set here goes out again, and motion goes on from its reference.
                if (m_io != nullptr)
                    CheckDriverResult(m_module.SetOutputs(m_io->ControllerOutputWord(), &ref));
                // The next status must answer the clear: an older one still shows the stop.
                CheckDriverResult(m_module.WaitAnswered());
                LogMessage(0x8006, "#### ClearBuffer() InternalWaitStop ####");
                if (m_safety.IsEstopHalt()) {
                    LogMessage(0xB1, "E-Stop !!!");
                    if (m_io != nullptr)
                        m_io->AllOutputsOff();
                    m_noMotionTimer = 0;
                    m_streamer.ForgetAcceleration();
                    // The drives went off with every output: the next motion switches them on again.
                    DrivesLost();
                    if (m_safety.TakeStallFlag())
                        ForgetHoming();
                }
                const AxisVector at = GetActualPositionNow();
                m_actSpeed = 0.0;
                if (m_trace != nullptr)
                    m_trace->Clear(ref, GetLine());
                m_planner.DropPending();
                m_streamer.ResetAfterClear(at, ref);
                m_planner.SetPlanPos(at);
                cleared = true;
                continue;
            }
            if (level != 0) {
                if (HasFlags(StateBreak) && !HasFlags(StateBreakCaught)) {
                    LogMessage(0x13, "Catch break");
                    CatchBreak();
                }
            } else if (traceEmpty) {
                m_refAtRest = m_streamer.GetLastRef();
                LogMessage(LogStop, "InternalWaitStop bufLevel==0");
                ChangeFeedOvr();
                break;
            }
        }
        CheckBreak(0);
        WatchedWait(WaitStopMicros);
    }
    LogMessage(0x13, "InternalWaitStop end");
    // The clear dropped the controller's stop masks with its queue.
    if (cleared && !m_keepStopCond)
        RearmActiveStopCondition();
}

void RealMachine::CheckMachineStop(bool servoCheck)
{
    Error_t err;
    int notReady = 0;
    if (m_safety.IsEstopHalt() || (m_modStatus & 0x2)) {
        err = Error_t(ErrorCode::EmergencyStop);
    } else if (servoCheck && (notReady = WaitServosReady()) != 0) {
        CheckDriverResult(m_module.StopMotion());
        err = Error_t(ErrorCode::ServoNotReady).SetDetail(notReady);
    } else if (m_safety.GetAlarm()) {
        CheckDriverResult(m_module.StopMotion());
        err = Error_t(GetInput(SafetyPlc::Alarm2Input) ? ErrorCode::AlarmInput2 : ErrorCode::AlarmInput1);
    } else if (m_programRunning && DoorOpenStopsPrograms()) {
        // A program never runs on with the door open, whatever the window
        // does; jogs follow the door mode on their own.
        CheckDriverResult(m_module.StopMotion());
        err = Error_t(ErrorCode::DoorOpen);
    } else {
        const ErrorCode code = m_io != nullptr ? m_io->CheckMachineStop(servoCheck) : ErrorCode::Ok;
        if (code != ErrorCode::Ok) {
            CheckDriverResult(m_module.StopMotion());
            err = Error_t(code);
        } else if (m_modStatus & 0x8) {
            err = Error_t(ErrorCode::LimitSwitch);
        }
    }
    if (err.GetCode() == 0)
        return;
    const bool torchOn = m_machineState != nullptr && m_machineState->GetModeBit(MsbSpindleCw);
    if (err.Is(ErrorCode::LimitSwitch) && m_hasThc && torchOn && !GetInput(ArcOkInput)) {
        // The arc went out: the cut stops, the machine keeps its outputs.
        err = Error_t(ErrorCode::ArcSignalLost);
    } else if (!(err.Is(ErrorCode::LimitSwitch) && m_probeMoveActive)) {
        // A met condition is how a probe move ends; every other stop leaves
        // the machine with its outputs off, the drives among them.
        if (m_io != nullptr)
            m_io->AllOutputsOff();
        DrivesLost();
    }
    StartEndMotionTimer();
    SetFlags(StateBreak);
    m_broken = true;
    m_planner.DropPending();
    m_streamer.ForgetVelocity();
    RaiseError(err);
}

void RealMachine::ChangeFeedOvr()
{
    const bool enabled = m_machineState == nullptr || !m_machineState->GetModeBit(MsbFeedOvrDisabled);
    CheckDriverResult(m_overrides.ChangeFeedOvr(m_feedOvr.load(), m_streamer.GetModuleFeedFactor(), enabled));
}

void RealMachine::ChangeSpindleOvr()
{
    const bool enabled = m_machineState == nullptr || !m_machineState->GetModeBit(MsbSpindleOvrDisabled);
    CheckDriverResult(m_overrides.ChangeSpindleOvr(m_spindleOvr.load(), m_nominalS, m_toolMaxS, enabled));
}

void RealMachine::CheckDriverResult(bool ok)
{
    if (ok || !IsLinkUp())
        return;
    Print(Error_t(ErrorCode::NetworkError).GetText());
    LogMessage(0x21, "network communication error");
    // A wait that ended on a link without progress says so; whatever failed,
    // nothing still on its way may reach the module later.
    // What the module answered, when the link gave up on that, else its silence.
    std::string why = m_module.LinkGiveUpReason();
    if (why.empty())
        why = LinkStarved();
    if (why.empty()) // the driver's own limit ended the call a moment before the machine's check
        why = "the module did not answer the driver's call: the link is down or the module restarted";
    m_module.GiveUpLink();
    LinkLost(why.c_str());
}

void RealMachine::LinkLost(const char* why, bool positionUnknown)
{
    if (!IsLinkUp())
        return;
    // The axes stand where the module last said, or further along what it
    // still had queued; a restarted module counts from zero.
    std::string report = Error_t(ErrorCode::PositionLost).GetText();
    if (why != nullptr && *why != '\0')
        report += FormatString("\nModule link fault: %s.", why);
    if (positionUnknown) {
        report += "\nWhere the axes stand is not known: the module's last report cannot be trusted.";
    } else {
        const AxisVector at = GetActualPositionNow();
        const auto mapping = TheAxisMapping();
        // In the display's unit; degrees stay degrees.
        const bool inch = TheGeneralSettings()->DisplayInch;
        std::string axes;
        for (int c = 0; c < AxisVector::Size; ++c) {
            if (!mapping->IsChannelUsed(c))
                continue;
            const std::string name = mapping->GetChannelName(c);
            if (inch && !AxisMapping::IsRotaryName(mapping->GetNameOfChannel(c)))
                axes += FormatString(" %s %.4f", name.c_str(), at[c] / 25.4);
            else
                axes += FormatString(" %s %.3f", name.c_str(), at[c]);
        }
        report += std::string("\nLast position the module confirmed (machine coordinates") + (inch ? ", inch" : "") +
                  "):" + axes + "; the axes may have moved on since.";
    }
    {
        std::lock_guard<std::mutex> g(m_actLock);
        m_linkLoss = report;
        m_linkLossConfirmed = !positionUnknown;
    }
    SetLinkState(false);
    m_homedMask = 0;
    ForgetHoming();
    // One message a line in the operator's list.
    size_t from = 0;
    for (size_t end = report.find('\n'); from <= report.size(); end = report.find('\n', from)) {
        Print(report.substr(from, end == std::string::npos ? std::string::npos : end - from));
        if (end == std::string::npos)
            break;
        from = end + 1;
    }
}

std::string RealMachine::LinkLossReport() const
{
    std::lock_guard<std::mutex> g(m_actLock);
    return m_linkLoss;
}

bool RealMachine::LinkLossPositionConfirmed() const
{
    std::lock_guard<std::mutex> g(m_actLock);
    return m_linkLossConfirmed;
}

void RealMachine::StartEndMotionTimer()
{
    if (m_noMotionTimer.load() == 0) {
        m_noMotionTimer = 1;
        LogMessage(0x83, "EndMotion Timer start");
    } else {
        LogMessage(0x83, "EndMotion Timer re-start");
    }
}

void RealMachine::TickNoMotionTimer()
{
    int t = m_noMotionTimer.load();
    if (t == 0)
        return;
    LogMessage(0x83, "noMotionTime=%d", t);
    if (t == CurrentLowTicks)
        EndMotion();
    if (t == DrivesOffTicks) {
        // The brake delay inside polls this timer again: past the mark it does nothing.
        m_noMotionTimer = DrivesOffTicks + 1;
        ServosOff(false);
        m_noMotionTimer = 0;
        return;
    }
    m_noMotionTimer = t + 1;
}

// ---------------------------------------------------------------- read-back

void RealMachine::Host::PollIo(bool afterWait)
{
    m_machine.DoPollIo(afterWait);
    if (!m_machine.HasFlags(StateBreak))
        m_machine.CheckMachineStop(true);
}

void RealMachine::Host::ModuleFeedFactorChanged()
{
    // A stop holds the feed at 0 until the machine has come to rest.
    if (!m_machine.HasFlags(StateBreak | StateBreakCaught))
        m_machine.ChangeFeedOvr();
}

void RealMachine::DoPollIo(bool afterWait)
{
    m_streamer.RestartPollCount();
    if (m_connected && IsLinkUp())
        ReadBack();
    if (m_io != nullptr)
        m_io->Poll(afterWait);
    if (m_connected && (m_io == nullptr || m_io->InputsFresh())) {
        SafetyStep();
        StopManualMotionForDoor();
    }
}

void RealMachine::WatchedWait(int64_t micros)
{
    // A stop or an input that changed is acted on within a few module ticks,
    // not after the whole wait; a lost status is asked for again each tick.
    const int64_t end = m_clock.NowMicros() + micros;
    for (int64_t left = micros; left > 0; left = end - m_clock.NowMicros()) {
        if (m_connected && IsLinkUp())
            m_module.RequestStatus();
        m_clock.SleepFor(std::min(ModuleTickMicros, left));
        if (PollDue())
            return;
    }
}

bool RealMachine::PollDue()
{
    if (HasCommand())
        return true;
    if (!m_connected || !IsLinkUp())
        return false;
    if (m_io != nullptr && m_io->InputsChanged())
        return true;
    int level = 0;
    uint16_t status = 0;
    return m_module.PollStatus(&level, &status) && ((status ^ m_modStatus) & ModuleStopBits) != 0;
}

std::string RealMachine::LinkStarved()
{
    int queued = 0;
    const int stall = m_module.LinkStallMicros(&queued);
    // At rest, or held by a feed override of 0, its queue lasts no time: a
    // link silent for the margin is down (a dwell, a pause, a stop or an
    // idle machine included), not only one that starves. The link's own
    // waits end by the same rule.
    const int64_t lasts = NetworkBuffer::QueueLastsMicros(queued);
    if (stall <= lasts + StallMarginMicros)
        return {};
    LogMessage(LogAlways | LogError, "RealMachine: the module link made no progress for %d ms, its queue lasted %d ms",
               stall / 1000, static_cast<int>(lasts / 1000));
    return FormatString("no answer for %d ms, longer than the module's queue lasted (%d ms): the link is down or the "
                        "module restarted",
                        stall / 1000, static_cast<int>(lasts / 1000));
}

bool RealMachine::HasError() const
{
    return m_connected.load() && (!IsLinkUp() || m_linkDisturbed.load());
}

void RealMachine::ReadBack()
{
    int level = 0;
    uint16_t status = 0;
    AxisCounts counts;
    uint16_t ref = 0;
    const bool ok = m_module.PollStatus(&level, &status) && m_module.GetPosition(counts.Data(), m_axesPerPos, &ref);
    CheckDriverResult(ok);
    if (!ok)
        return;
    const char* implausible = nullptr;
    const uint32_t implausibleNow = m_module.LinkImplausible(&implausible);
    const std::string starved = implausibleNow != m_implausibleSeen ? std::string() : LinkStarved();
    if (implausibleNow != m_implausibleSeen || !starved.empty()) {
        // Given up for good: what is still on its way must not move the axes
        // when the link comes back, and the run ends here. A module that
        // reported a jump may have run a position changed on its way.
        m_implausibleSeen = implausibleNow;
        m_module.GiveUpLink();
        Print(Error_t(ErrorCode::NetworkError).GetText());
        LinkLost(starved.empty() ? implausible : starved.c_str(), starved.empty());
        return;
    }
    int queued = 0;
    m_linkDisturbed = m_module.LinkStallMicros(&queued) > LinkWarnMicros || m_module.IsConnectionBad() ||
                      (m_io != nullptr && m_io->HasBadConnection());
    m_bufLevel = level;
    m_modStatus = status;
    m_bufLevelShown = level & 0x7FFF;
    m_streamer.SetBufferLevel(level);
    m_execRef = ref;
    m_streamer.ModuleReached(ref);
    if (m_isPlasma) {
        // The arc voltage comes as the sixth status value.
        std::array<int32_t, 6> values{};
        if (m_module.GetPosition(values.data(), 6, nullptr))
            m_arcReading = values[5];
    }
    if (m_trace != nullptr) {
        double value = m_actSpeed.load();
        m_trace->Read(ref, &value);
        m_actSpeed = value;
    }
    AxisCompensation& comp = m_streamer.GetCompensation();
    if (m_knifeAxis >= 0)
        counts[m_knifeAxis] = comp.FoldKnifeCount(counts[m_knifeAxis]);
    const uint32_t signs = m_machineState != nullptr ? m_machineState->GetBacklashSigns() : 0;
    const AxisVector at = comp.ActPosFromCounts(counts, signs, m_machineState);
    PublishActualPosition(at);
    if (m_machineState != nullptr) {
        // Read on whichever thread polls the module, while the interpreter may change the node.
        m_machineState->SetCurrPos(m_machineState->GetPublishedTrans().MachineToWork(at));
    }
    const AxisVector d = at - m_prevActPos;
    m_travelDistance = m_travelDistance.load() + d.Length();
    m_prevActPos = at;
    const bool m7 = m_machineState != nullptr && m_machineState->GetModeBit(MsbMistCoolant);
    m_mist.Update(d[0], d[1], m7, [this](int signal, bool on) { SetOutputNow(signal, on, true); });
}

bool RealMachine::GetInput(int signal) const
{
    if (m_signals == nullptr)
        return false;
    if (signal == ArcOkInput && m_signals->IsInputUnwired(signal)) {
        const auto general = TheGeneralSettings();
        if (ArcOkWindow::Applies(*general))
            return ArcOkWindow::Contains(*general, GetArcVoltage());
    }
    return m_signals->GetInput(signal);
}

double RealMachine::GetArcVoltage() const
{
    return m_isPlasma ? ThcScale::ArcVoltage(m_arcReading.load(), TheGeneralSettings()->ThcDivider) : 0.0;
}

AxisVector RealMachine::GetActualPositionNow() const
{
    std::lock_guard<std::mutex> g(m_actLock);
    return m_actPos;
}

void RealMachine::PublishActualPosition(const AxisVector& position)
{
    std::lock_guard<std::mutex> g(m_actLock);
    m_actPos = position;
}
