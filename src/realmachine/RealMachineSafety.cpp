// The real machine's motion start and end sequences and its safety status.

#include "foundation/Clock.h"
#include "foundation/Error_t.h"
#include "foundation/LogMessage.h"
#include "foundation/TextMark.h"
#include "interpreter/MachineState.h"
#include "interpreter/MachineStateBit.h"
#include "parameters/AxisMapping.h"
#include "parameters/GeneralSettings.h"
#include "parameters/SettingsStore.h"
#include "realmachine/MotionModule.h"
#include "realmachine/RealMachine.h"
#include "realmachine/RealMachineIo.h"
#include "realmachine/SafetyStatus.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int LogMotion = 0x83;
constexpr int LogRefused = 0x81;
constexpr int LogUser = 0x11;
constexpr int MaxChannels = 9;
constexpr int ProgramBlockVariable = 941;

} // namespace

void RealMachine::SafetyPort::SetOutput(int signal, bool on, bool immediate)
{
    m_machine.SetOutputNow(signal, on, immediate);
}

// Without an I/O module every signal counts as unassigned, so TryBeginMotion and ServosOff skip
// their brake delays.
bool RealMachine::SafetyPort::IsOutputAssigned(int signal) const
{
    return m_machine.m_io != nullptr && m_machine.m_io->IsOutputAssigned(signal);
}

void RealMachine::SafetyPort::ClearBuffer()
{
    m_machine.CheckDriverResult(m_machine.m_module.ClearBuffer());
    // The next status must answer the clear: an older one still shows the
    // stop, and the safety logic would halt on it again and again while a
    // start waits for it to recover.
    m_machine.CheckDriverResult(m_machine.m_module.WaitAnswered());
}

// With hasServoReady false, WaitServosReady reports the drives as ready without reading an input.
// With estopShared true, WaitServosReadyLoop also waits until the safety logic is no longer
// halted.
void RealMachine::SetServoReadyFlags(bool hasServoReady, bool estopShared)
{
    m_hasServoReady = hasServoReady;
    m_estopOnServoReady = estopShared;
}

// The mode and its override change together: TryBeginMotion passes an open door while an override
// is set, so the override has to fall when the new mode no longer ends the run.
void RealMachine::SetRunMode(RunMode mode)
{
    m_runMode = mode;
    m_safety.SetOverride(SafetyPlc::RunMode3Override, EndsTheRun(mode));
}

void RealMachine::SetMaintenanceMode(bool on)
{
    m_safety.SetOverride(SafetyPlc::MaintenanceOverride, on);
    LogMessage(LogUser, on ? "State changed: entering maintenance mode" : "State changed: leaving maintenance mode");
}

SafetyPlc::Settings RealMachine::SafetySettings() const
{
    return SafetyPlc::Settings::From(*TheGeneralSettings(), *TheAxisMapping());
}

void RealMachine::SafetyStep()
{
    m_safety.Step(m_safetyPort, SafetySettings(), m_bufLevel, m_modStatus);
}

void RealMachine::SwitchOutput(int signal, bool on, bool immediate)
{
    m_safetyPort.SetOutput(signal, on, immediate);
}

// Works out the flags without storing them, so const callers can ask at any point. With no machine
// state the program block variable counts as 0.
uint32_t RealMachine::SafetyFlags() const
{
    const bool variable = m_machineState != nullptr && m_machineState->GetVar(ProgramBlockVariable) != 0.0;
    return SafetyStatus::Flags(m_safety, m_safety.IsDoorOpen(m_safetyPort, SafetySettings()), variable);
}

// Unlike GetSafetyError, this has side effects: it stores the flags and takes the stall flag,
// which drops the homing.
int RealMachine::UpdateSafetyStatus()
{
    const uint32_t flags = SafetyFlags();
    m_safetyFlags = flags;
    if (m_safety.TakeStallFlag())
        ForgetHoming();
    return SafetyStatus::Code(flags, TheGeneralSettings()->SafetyDoorMode);
}

int RealMachine::GetSafetyError() const
{
    const int status = SafetyStatus::Code(SafetyFlags(), TheGeneralSettings()->SafetyDoorMode);
    return m_safety.GetErrorCode(m_safetyPort, status);
}

// The mode bit is cleared at once on whichever thread calls; off the worker the output follows
// only when the posted command is served.
void RealMachine::ForgetHoming()
{
    LogMessage(0xB1, "Stall possible, new homing required");
    if (m_machineState != nullptr)
        m_machineState->ClearModeBit(MsbAllHomed);
    // Outputs are switched on the worker only.
    if (OnWorker())
        SwitchOutput(HomedOutput, false, true);
    else
        Post(QueueSetOutputCmd{.signal = HomedOutput, .on = false});
}

// Corrects the recorded drive state only and switches no outputs. States other than Ready, Active
// and Limited stay as they are.
void RealMachine::DrivesLost()
{
    const uint32_t drive = m_safety.GetDriveState();
    if (drive == SafetyPlc::Ready || drive == SafetyPlc::Active)
        m_safety.SetDriveState(SafetyPlc::Locked);
    else if (drive == SafetyPlc::Limited)
        m_safety.SetDriveState(SafetyPlc::Open);
}

void RealMachine::BeginMotion(bool allowOpenDoor)
{
    const Error_t e = TryBeginMotion(allowOpenDoor);
    if (e.GetCode() != 0)
        RaiseError(e);
}

bool RealMachine::WaitSafetyRecovered()
{
    // A halted safety logic discards the module's queue once the machine
    // stands still: motion started before it is idle again would be lost.
    for (int attempt = 0; attempt < ServoReadyTries && m_safety.IsHalted(); ++attempt) {
        m_clock.SleepFor(ServoRetryMicros);
        CheckBreak(0);
        DoPollIo(true);
    }
    // Asked again after the loop, because the poll of the last try may have ended the halt.
    return !m_safety.IsHalted();
}

// Brings the drives up in a fixed order: recovery from a halt, link, door, enable, servo ready,
// safety status, brake, motor current. The drive state is raised last, so a refused start does not
// leave it at Active or Limited by this call. A result with code 0 means motion may start.
Error_t RealMachine::TryBeginMotion(bool allowOpenDoor)
{
    // Keeps the flag up through each return and exception of the sequence. StopManualMotionForDoor
    // does nothing while it is set, since the start judges the door itself. A copy would clear the
    // flag early, hence the deleted copying.
    struct Beginning {
        std::atomic<bool>& flag;
        explicit Beginning(std::atomic<bool>& f) : flag(f) { flag = true; }
        ~Beginning() { flag = false; }
        Beginning(const Beginning&) = delete;
        Beginning& operator=(const Beginning&) = delete;
    } beginning(m_beginningMotion);
    // With the link down there is no waiting; the link check below refuses the start instead.
    if (m_safety.IsLinkUp() && !WaitSafetyRecovered()) {
        const int code = m_safety.GetErrorCode(m_safetyPort, UpdateSafetyStatus());
        LogMessage(LogRefused, "BeginMotion not OK, halted");
        // Code 0 would read as success in BeginMotion, so a halt without a code of its own is
        // reported as an emergency stop.
        return Error_t(code != 0 ? code : CodeNumber(ErrorCode::EmergencyStop));
    }
    // Comes before the link check, so a skipped start succeeds even without a link and switches no
    // outputs.
    if (m_safety.SkipBeginMotion())
        return Error_t();
    if (!m_safety.IsLinkUp() || !IsLinkUp())
        return Error_t(ErrorCode::NetworkError);
    const SafetyPlc::Settings settings = SafetySettings();
    Error_t err;
    uint32_t target = SafetyPlc::Active;
    m_noMotionTimer = 0;
    // After EndMotion the drives rest in Ready with servos enabled and brake released. Such a
    // start skips the whole block below and only raises the current.
    bool ok = m_safety.GetDriveState() >= SafetyPlc::Ready;
    if (!ok) {
        const bool overrides = m_safety.GetOverrides() != 0;
        const bool doorOpen = m_safety.IsDoorOpen(m_safetyPort, settings);
        // Modes 1 and 2 need a closed door unless an override is set, and the unlock output goes
        // off before the servos are enabled.
        if (settings.doorMode == 1 || settings.doorMode == 2) {
            if (!overrides && doorOpen) {
                LogMessage(LogUser, "BeginMotion not OK, door open");
                return Error_t(ErrorCode::DoorOpen);
            }
            SwitchOutput(UnlockDoorOutput, false);
            LogMessage(LogMotion, "BeginMotion lock door, servos on");
        } else if (settings.doorMode == 3 && doorOpen) {
            if (!allowOpenDoor && !overrides) {
                LogMessage(LogUser, "BeginMotion not OK, door open");
                return Error_t(ErrorCode::DoorOpen);
            }
            // An open door accepted in mode 3 leads to Limited instead of Active;
            // LimitJogSpeedForDoor caps the jog speed in that state.
            target = SafetyPlc::Limited;
            LogMessage(LogMotion, "BeginMotion door open, servos on, speed limited");
        }
        SwitchOutput(ChargePumpOutput, true);
        // The two enable outputs carry opposite levels and must be switched as a pair.
        SwitchOutput(ServoEnableOutput, true);
        SwitchOutput(ServoEnableInvertedOutput, false);
        const int notReady = WaitServosReadyLoop();
        ok = notReady == 0;
        if (!ok)
            err = Error_t(ErrorCode::ServoNotReady).SetDetail(notReady);
        if (ok) {
            LogMessage(LogMotion, "BeginMotion WaitServoReady OK");
            // Read afresh, because the polls during the wait may have brought a new fault. An open
            // door is forgiven only where the checks above could have let it pass: mode 3 with
            // allowOpenDoor, or an override.
            int st = UpdateSafetyStatus();
            if (st == SafetyStatus::StatusDoorOpen && ((allowOpenDoor && settings.doorMode == 3) || overrides))
                st = SafetyStatus::StatusOk;
            if (st != SafetyStatus::StatusOk && st != SafetyStatus::StatusMaintenance) {
                err = Error_t(m_safety.GetErrorCode(m_safetyPort, st));
                LogMessage(LogRefused, "BeginMotion error=%d", err.GetCode());
                ok = false;
            }
        }
        if (ok) {
            // The brake opens only once the drives are ready and the status is good, so the axes
            // are not let go before the servos hold them. The delay is left out when no brake
            // output is assigned or the brake has already settled.
            SwitchOutput(BrakeOutput, true);
            if (m_safetyPort.IsOutputAssigned(BrakeOutput) && !m_safety.IsBrakeSettled()) {
                LogMessage(LogMotion, "BeginMotion start brake delay");
                Dwell(settings.brakeDelay);
            }
        } else {
            LogMessage(LogRefused, "BeginMotion not OK, Disable");
            // Takes back the enable pair, while the charge pump output stays on.
            SwitchOutput(ServoEnableOutput, false);
            SwitchOutput(ServoEnableInvertedOutput, true);
            m_safety.SetDriveState(SafetyPlc::Locked);
        }
    }
    if (ok) {
        LogMessage(LogMotion, "BeginMotion currHi");
        SwitchOutput(CurrentLowOutput, false);
        SwitchOutput(CurrentHighOutput, true);
        m_safety.SetDriveState(target);
    }
    return err;
}

// Returns 0 when the drives are ready, else the channel mask of the last try. If the tries run out
// with the drives ready but the safety logic still halted, the result is 0 as well, and the status
// check in TryBeginMotion decides.
int RealMachine::WaitServosReadyLoop()
{
    int notReady = 0;
    for (int attempt = 0; attempt < ServoReadyTries; ++attempt) {
        notReady = WaitServosReady();
        if (notReady == 0 && !(m_estopOnServoReady.load() && m_safety.IsHalted())) {
            // Polls on both sides of the settling time, so the caller's status check works on
            // inputs read after it. The ready inputs are not tested again here.
            DoPollIo(true);
            m_clock.SleepFor(ServoSettleMicros);
            DoPollIo(true);
            return 0;
        }
        m_clock.SleepFor(ServoRetryMicros);
        CheckBreak(0);
        DoPollIo(true);
    }
    return notReady;
}

// The mask goes by channel, not by drive: channels 0 and 2 not ready give 1 + 4 = 5. A channel
// with a slave axis needs both ready inputs; a negative slave means there is none.
int RealMachine::WaitServosReady() const
{
    if (!m_hasServoReady.load())
        return 0;
    const auto axes = TheAxisMapping();
    int mask = 0;
    for (int c = 0; c < MaxChannels; ++c) {
        if (!axes->IsChannelUsed(c))
            continue;
        const int m = axes->GetMasterAxis(c);
        const int s = axes->GetSlaveAxis(c);
        const bool ready =
            GetInput(SafetyPlc::ServoReadyInput + m) && (s < 0 || GetInput(SafetyPlc::ServoReadyInput + s));
        if (!ready) {
            LogMessage(0x85, "WaitServosReady inReady%d=0", c);
            mask |= 1 << c;
        }
    }
    return mask;
}

// Lowers the current but leaves the servo enable and the brake alone, which keeps the next start
// from Ready short.
void RealMachine::EndMotion()
{
    const uint32_t drive = m_safety.GetDriveState();
    if (drive == SafetyPlc::Active) {
        LogMessage(LogMotion, "State changed: active -> ready, EndMotion, currLow");
        m_safety.SetDriveState(SafetyPlc::Ready);
    } else if (drive == SafetyPlc::Limited) {
        LogMessage(LogMotion, "State changed: limited -> open, EndMotion, currLow");
        m_safety.SetDriveState(SafetyPlc::Open);
    } else {
        LogMessage(LogMotion, "EndMotion, currLow");
    }
    SwitchOutput(CurrentLowOutput, true);
    SwitchOutput(CurrentHighOutput, false);
}

// Acts only in Ready, Active or Limited and otherwise returns without switching anything.
// EnablePermanent keeps the servos on unless an emergency stop halt or force overrules it.
void RealMachine::ServosOff(bool force)
{
    const bool halt = m_safety.IsEstopHalt();
    uint32_t next = 0;
    const char* text = nullptr;
    switch (m_safety.GetDriveState()) {
    case SafetyPlc::Ready:
    case SafetyPlc::Active:
        next = SafetyPlc::Locked;
        text = Verbatim("State changed: ready -> locked, ServosOff");
        break;
    case SafetyPlc::Limited:
        next = SafetyPlc::Open;
        text = Verbatim("State changed: limited -> open, ServosOff");
        break;
    default:
        return;
    }
    StartEndMotionTimer();
    LogMessage(LogMotion, "%s", text);
    if (!TheGeneralSettings()->EnablePermanent || halt || force) {
        if (m_safetyPort.IsOutputAssigned(BrakeOutput) && (m_safetyPort.IsOutputAssigned(ServoEnableOutput) ||
                                                           m_safetyPort.IsOutputAssigned(ServoEnableInvertedOutput))) {
            // The polls of the delay run the brake step: it must not release the brake again.
            m_safety.HoldBrake(true);
            // The brake closes while the servos still hold the axes; enable goes off after the
            // delay, so a hanging axis cannot drop in between.
            SwitchOutput(BrakeOutput, false);
            try {
                Dwell(TheGeneralSettings()->BrakeDelay);
            } catch (...) {
                // Without this a break or error in the delay would leave the brake held for later
                // starts.
                m_safety.HoldBrake(false);
                throw;
            }
            LogMessage(LogMotion, "enable off after brake delay");
        }
        SwitchOutput(ServoEnableOutput, false);
        SwitchOutput(ServoEnableInvertedOutput, true);
        m_safety.HoldBrake(false);
    } else {
        LogMessage(LogMotion, "enablePermanent -> stay on");
        SwitchOutput(ServoEnableOutput, true);
        SwitchOutput(ServoEnableInvertedOutput, false);
        // Replaces the state chosen above because the drives stay enabled, so the next start skips
        // the enable and brake steps.
        next = SafetyPlc::Ready;
    }
    SwitchOutput(CurrentLowOutput, true);
    SwitchOutput(CurrentHighOutput, false);
    // Set last: the polls during the brake delay still see the old drive state.
    m_safety.SetDriveState(next);
}

void RealMachine::ShutdownDrives()
{
    // Called from another thread while the worker runs, this does nothing at all.
    if (IsRunning() && !OnWorker())
        return; // the worker owns the sequences while it runs
    // The shut-down marker keeps the brake step from releasing the brake again during its delay.
    m_safety.SetMotionState(m_safety.GetMotionState() | SafetyPlc::ShutdownMarker);
    try {
        ServosOff(true);
    } catch (const Error_t& e) {
        // The link went during the brake delay: the outputs go off without it.
        LogMessage(LogMotion, "ShutdownDrives ended by error %d", e.GetCode());
    }
    m_noMotionTimer = 0;
}

// Works only from Ready or Locked. In Active or Limited it returns false and the door stays as it
// is, so the motion has to end first.
bool RealMachine::UnlockDoorNow()
{
    if (m_safety.GetDriveState() == SafetyPlc::Ready) {
        for (int signal : {SpindleCwOutput, SpindleCcwOutput, MistOutput, FloodOutput})
            SwitchOutput(signal, false);
        // Forced, because EnablePermanent would otherwise keep the servos on behind an unlocked
        // door.
        ServosOff(true);
        m_safety.SetDriveState(SafetyPlc::Locked);
    }
    if (m_safety.GetDriveState() != SafetyPlc::Locked)
        return false;
    LogMessage(LogMotion, "State changed: Door locked -> unlock door");
    SwitchOutput(UnlockDoorOutput, true);
    m_safety.SetDriveState(SafetyPlc::Unlocked);
    return true;
}

// The setting is divided by 60 to match the unit of speed: 600 gives 10, so 25 is cut to 10 while
// 8 passes unchanged. A setting of 0 or less means no limit.
double RealMachine::LimitJogSpeedForDoor(double speed) const
{
    const auto general = TheGeneralSettings();
    const double reduced = general->ReducedSpeed / 60.0;
    if (general->SafetyDoorMode == 3 && reduced > 0.0 && m_safety.GetDriveState() == SafetyPlc::Limited &&
        speed > reduced) {
        LogMessage(0x13, "Door open, reducing jog speed to %f", reduced);
        return reduced;
    }
    return speed;
}

void RealMachine::StopManualMotionForDoor()
{
    const bool wheel = HasFlags(StateHandwheelJog);
    if ((m_manualMotion == ManualMotion::None && !wheel) || m_beginningMotion || HasFlags(StateBreak))
        return;
    const int doorMode = TheGeneralSettings()->SafetyDoorMode;
    if (doorMode != 2 && doorMode != 3)
        return;
    // Only the door: other faults stop the motion on their own, maintenance lets it go on.
    if (SafetyStatus::Code(SafetyFlags(), doorMode) != SafetyStatus::StatusDoorOpen)
        return;
    // In mode 3 a speed-limited jog may go on with the door open, but homing is stopped even then.
    // Mode 2 stops both.
    if (doorMode == 3 && m_manualMotion != ManualMotion::Homing && IsSpeedLimited())
        return;
    LogMessage(0x13, "Door open, manual motion stopped");
    ServeStop();
}

bool RealMachine::DoorOpenStopsPrograms() const
{
    const int doorMode = TheGeneralSettings()->SafetyDoorMode;
    return doorMode != 0 && SafetyStatus::Code(SafetyFlags(), doorMode) == SafetyStatus::StatusDoorOpen;
}

void RealMachine::TriggerPulseOutput()
{
    const double seconds = TheGeneralSettings()->LubePulsSecs;
    // Converts seconds to polls at 25 per second plus one, cut to a whole number and at least 2:
    // 0.5 s gives 13.5, so 13; 0.02 s gives 1.5, cut to 1 and raised to 2. Infinity and NaN must
    // not reach the cast, whose result would be undefined.
    const int polls = std::isfinite(seconds) ? std::max(2, static_cast<int>(1.0 + seconds * 25.0)) : 2;
    if (m_io != nullptr)
        m_io->StartPulse(polls);
}
