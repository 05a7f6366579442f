/*
 * Turns the polled inputs and the controller's status byte into transitions of the state word, and
 * the state word into door and brake outputs. One poll runs the motion rules first, then the door
 * rules, the circuit test and the brake. That order matters: the door rules read the motion state
 * just set, and the brake rules use both it and the E-stop flag stored with it. Nothing moves
 * until the link state has been set to up.
 */
#include "realmachine/SafetyPlc.h"

#include "foundation/Error_t.h"
#include "foundation/LogMessage.h"
#include "parameters/AxisMapping.h"
#include "parameters/GeneralSettings.h"
#include "realmachine/SafetyIo.h"
#include "realmachine/SafetyStatus.h"

namespace {

constexpr int LogSafety = 0x13;
constexpr int LogStateWord = 0x44;
constexpr int BrakeChannel = 2;
// Ties the brake delay to the poll rate: a delay in seconds comes out right only if Step runs 25
// times a second, that is every 40 ms.
constexpr double StepsPerSecond = 25.0;

} // namespace

SafetyPlc::Settings SafetyPlc::Settings::From(const GeneralSettings& general, const AxisMapping& axes)
{
    Settings s;
    s.doorMode = general.SafetyDoorMode;
    s.homeAfterStop = general.HomeAfterStop;
    s.warnHomeMode = general.WarnHomeMode;
    s.brakeDelay = general.BrakeDelay;
    s.redundantCircuit = general.RedundantCircuit != 0;
    s.brakeMaster = axes.GetMasterAxis(BrakeChannel);
    s.brakeSlave = axes.GetSlaveAxis(BrakeChannel);
    return s;
}

void SafetyPlc::Update(uint32_t mask, uint32_t value)
{
    // A failed exchange reloads old, so the new word is rebuilt from the latest value and a change
    // made by another thread to the other fields is kept. Example: 0x11013 with mask 0xFF and
    // value 0x12 becomes 0x11012; link and override bits stay.
    uint32_t old = m_word.load();
    while (!m_word.compare_exchange_weak(old, (old & ~mask) | (value & mask))) {}
}

void SafetyPlc::SetOverride(uint32_t bits, bool on)
{
    // Cuts the argument to the override field, so a caller cannot disturb the motion, drive or
    // link state.
    bits &= 0xF000u;
    if (on)
        m_word.fetch_or(bits);
    else
        m_word.fetch_and(~bits);
}

bool SafetyPlc::SkipBeginMotion() const
{
    // Open is not skipped: the door was pulled open, and the door rules decide.
    const uint32_t d = GetDriveState();
    return d == Active || d == Limited;
}

bool SafetyPlc::IsDoorOpen(const SafetyIo& io, const Settings& settings) const
{
    // Door mode 0 switches door monitoring off; otherwise one active input of the two is enough.
    return settings.doorMode != 0 && (io.GetInput(DoorInput1) || io.GetInput(DoorInput2));
}

void SafetyPlc::Step(SafetyIo& io, const Settings& settings, int bufferLevel, int status)
{
    // With the link down the whole step is skipped, so the states, the stored E-stop and alarm
    // flags and the brake output keep their last values.
    if (!IsLinkUp())
        return;
    const uint32_t before = Word();
    MotionStep(io, settings, bufferLevel, status);
    DoorStep(io, settings);
    if (Word() != before)
        LogMessage(LogStateWord, "buf=%d status=%x in=%x", bufferLevel, static_cast<unsigned>(status),
                   static_cast<unsigned>(io.ControllerInputs()));
    m_circuit.Step(io, settings.redundantCircuit);
    BrakeStep(io, settings);
}

void SafetyPlc::MotionStep(SafetyIo& io, const Settings& settings, int bufferLevel, int status)
{
    const bool estop = io.GetInput(EstopInput);
    const bool alarm = io.GetInput(Alarm1Input) || io.GetInput(Alarm2Input);
    m_estop.store(estop, std::memory_order_relaxed);
    m_alarm.store(alarm, std::memory_order_relaxed);
    // Both conditions can be set in one status byte: 0x05 is stopped and running. The idle and
    // moving cases test fault first, so the stop wins.
    const bool stopped = (status & 0x06) != 0;
    const bool running = (status & 0x01) != 0;
    const bool fault = stopped || estop || alarm;
    // An alarm alone never asks for a new homing.
    const auto latchStall = [&] {
        if (stopped || estop)
            m_stall.store(true);
    };
    // At most one transition per poll. After a fault the way back to idle leads through halting,
    // blocked and cleared, so it takes several polls.
    switch (GetMotionState()) {
    case Idle:
        if (fault) {
            SetMotionState(Halting);
            LogMessage(LogSafety, "State changed: idle->halting");
            if (settings.warnHomeMode != 2 && settings.homeAfterStop == 2)
                latchStall();
        } else if (running) {
            SetMotionState(Moving);
            LogMessage(LogSafety, "State changed: idle->moving");
        }
        break;
    case Moving:
        if (fault) {
            SetMotionState(Halting);
            LogMessage(LogSafety, "State changed: moving->halting");
            // While moving, any non-zero homeAfterStop latches the stall flag; from idle only the
            // value 2 does. The flag then stays set until TakeStallFlag fetches it.
            if (settings.warnHomeMode != 2 && settings.homeAfterStop != 0)
                latchStall();
        } else if (!running) {
            SetMotionState(Idle);
            LogMessage(LogSafety, "State changed: moving->idle");
        }
        break;
    case Halting:
        // Waits for the motion to end and for both kinds of input to be released. The stopped bits
        // are not asked for here; the cleared state looks at them.
        if (!running && !estop && !alarm) {
            SetMotionState(Blocked);
            LogMessage(LogSafety, "State changed: halting->blocked");
            // Runs once per halt, on the transition. This step's buffer level was read before the
            // call, so the emptied buffer is checked from the next poll on.
            io.ClearBuffer();
            LogMessage(0x8003, "#### ClearBuffer() SafetyPlc ####");
        }
        break;
    case Blocked:
        // Just the low 12 bits count as the level; higher bits do not keep the state blocked.
        if ((bufferLevel & 0xFFF) == 0) {
            SetMotionState(Cleared);
            LogMessage(LogSafety, "State changed: blocked->cleared");
        }
        break;
    case Cleared:
        // If the status still reports a stop, the cycle starts again at halting instead of
        // releasing the machine to idle.
        if (!estop && !alarm) {
            SetMotionState(stopped ? Halting : Idle);
            LogMessage(LogSafety, stopped ? "State changed: cleared->halting" : "State changed: cleared->idle");
        }
        break;
    default: // shut down
        break;
    }
}

void SafetyPlc::DoorStep(SafetyIo& io, const Settings& settings)
{
    const bool open = IsDoorOpen(io, settings);
    switch (GetDriveState()) {
    case Safe:
        // Safe is also the start value, so a closed door, or door mode 0, leads to locked on the
        // first step with the link up.
        if (!open) {
            SetDriveState(Locked);
            io.SetOutput(UnlockDoorOutput, false, false);
            LogMessage(LogSafety, "State changed: safe -> door locked");
        }
        break;
    case Open:
        // A pulled door is left behind only at a proven standstill. The next state is safe, not
        // locked, so the lock waits until the door is closed again.
        if (GetMotionState() == Idle && io.GetInput(StandStillInput)) {
            io.SetOutput(UnlockDoorOutput, false, false);
            SetDriveState(Safe);
            LogMessage(LogSafety, "State changed: standstill -> safe");
        }
        break;
    case Locked:
    case Ready:
    case Active:
        // Any override bit, not just the maintenance one, keeps an open door from changing the
        // drive state.
        if (GetOverrides() == 0 && open) {
            SetDriveState(Open);
            LogMessage(LogSafety, "State changed: door pulled opened");
        }
        break;
    case Unlocked:
        // Stays here until the door is really opened. Going to safe with the door still closed
        // would lock it again on the next poll.
        if (open) {
            SetDriveState(Safe);
            LogMessage(LogSafety, "State changed: unlocked -> door open");
        }
        break;
    default: // limited
        break;
    }
}

void SafetyPlc::BrakeStep(SafetyIo& io, const Settings& settings)
{
    // A brake released long ago needs no second wait.
    if (m_brakeDelayCount > 0)
        --m_brakeDelayCount;
    const bool drivesOff =
        m_estop.load(std::memory_order_relaxed) ||
        (io.IsOutputAssigned(ServoEnableInvertedOutput) && io.GetOutputState(ServoEnableInvertedOutput)) ||
        (io.IsOutputAssigned(ServoEnableOutput) && !io.GetOutputState(ServoEnableOutput));
    // Without an axis on the brake's channel only the drives decide.
    const bool masterReady = settings.brakeMaster < 0 || io.GetInput(ServoReadyInput + settings.brakeMaster);
    // The ready inputs are numbered by axis: axis 2 is read at input 12. A negative axis counts as
    // ready.
    const bool slaveReady = settings.brakeSlave < 0 || io.GetInput(ServoReadyInput + settings.brakeSlave);
    const uint32_t motion = GetMotionState();
    const bool release =
        !drivesOff && !m_brakeHold.load() && masterReady && slaveReady && (motion & ShutdownMarker) == 0;
    // Engaging while the axes still move: at once, not behind the queue.
    const bool immediate = !release && (motion & 1u) != 0;
    // Written on every poll, not just on a change. Moving (17) and halting (19) have bit 0 set, so
    // engaging is immediate there; blocked (18) goes in step with the queue.
    io.SetOutput(BrakeOutput, release, immediate);
    // Each change reloads the wait, with the fraction cut off: 0.5 s gives 12 steps. The countdown
    // ran earlier in this step, so the new count is not shortened at once.
    if (release != m_brakeReleased)
        m_brakeDelayCount = static_cast<int32_t>(settings.brakeDelay * StepsPerSecond);
    m_brakeReleased = release;
}

int SafetyPlc::GetErrorCode(const SafetyIo& io, int safetyStatus) const
{
    switch (safetyStatus) {
    case SafetyStatus::StatusOk:
        return 0;
    case SafetyStatus::StatusLinkDown:
        return static_cast<int>(ErrorCode::NetworkError);
    case SafetyStatus::StatusEstop:
        return static_cast<int>(ErrorCode::EmergencyStop);
    case SafetyStatus::StatusMaintenance:
        return static_cast<int>(ErrorCode::MaintenanceMode);
    case SafetyStatus::StatusDoorOpen:
        return static_cast<int>(ErrorCode::DoorOpen);
    default:
        break;
    }
    // The remaining statuses are resolved from the inputs as they are now, which may have changed
    // since the status was formed. If nothing below matches, the result is EmergencyStop.
    if (io.GetInput(Alarm1Input))
        return static_cast<int>(ErrorCode::AlarmInput1);
    if (io.GetInput(Alarm2Input))
        return static_cast<int>(ErrorCode::AlarmInput2);
    // A specific test error goes before the general "not ready" code.
    if (m_circuit.GetError() != 0)
        return Error_t::SafetyCircuitCode(m_circuit.GetError());
    if (!m_circuit.IsOk())
        return static_cast<int>(ErrorCode::SafetyCircuitNotReady);
    return static_cast<int>(ErrorCode::EmergencyStop);
}
