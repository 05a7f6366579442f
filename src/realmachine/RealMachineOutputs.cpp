// The real machine's outputs in step with the motion, the PWM spindle and the
// torch-height control.

#include "driver/ThcSettings.h"
#include "foundation/LogMessage.h"
#include "interpreter/MachineState.h"
#include "interpreter/MachineStateBit.h"
#include "parameters/AxisMapping.h"
#include "parameters/AxisParameters.h"
#include "parameters/GeneralSettings.h"
#include "parameters/SettingsStore.h"
#include "realmachine/MotionModule.h"
#include "realmachine/RealMachine.h"
#include "realmachine/RealMachineIo.h"
#include "realmachine/SpindlePwm.h"
#include "realmachine/ThcScale.h"

#include <cmath>
#include <utility>

namespace {

// Switches outputs, sets the PWM spindle and runs the torch-height control. Output changes from
// other threads are posted to the worker, and buffered ones go through the streamer so that they
// keep their place in the motion. S words set m_nominalS, UpdateSpindlePwm turns it into a signed
// speed and a duty, and ExecutePwmCommand sends that. For torch height, ThcCommand stores the
// voltage and Z window, and ApplyThc converts them to counts and hands them to the module.
constexpr int LogOutput = 0x84;
constexpr int LogLimited = 0x81;
constexpr int LogThc = 0x43;
constexpr int ThcVoltageVariable = 981;
constexpr int ZChannel = 2;

} // namespace

// The way back from the I/O object: SetOutputNow passes it m_outputPort, and a pin that must
// switch in step with the motion comes through here.
void RealMachine::OutputPort::QueueOutput(int bit, bool on)
{
    m_machine.m_streamer.SendReferenced([&](uint16_t* ref) { return m_machine.m_module.SetOutputSynced(bit, on, ref); },
                                        true);
}

void RealMachine::SetOutput(int signal, bool on, bool unbuffered)
{
    // With no worker running there is nobody to take a posted command, so the output is set
    // directly.
    if (OnWorker() || !IsRunning()) {
        SetOutputNow(signal, on, unbuffered);
        return;
    }
    // QueueSetOutputCmd carries the unbuffered case, SetSignalCmd the one in step with the motion.
    if (unbuffered)
        Post(QueueSetOutputCmd{.signal = signal, .on = on});
    else
        Post(SetSignalCmd{.signal = signal, .on = on});
}

void RealMachine::SetOutputNow(int signal, bool on, bool unbuffered)
{
    if (m_io != nullptr)
        m_io->SetOutput(signal, on, unbuffered, m_outputPort);
}

void RealMachine::ExecutePwmCommand(int signal, double value, bool flag, double value2)
{
    // For other signals flag is the on/off state and the values are ignored; for the PWM output it
    // means a change on the fly.
    if (signal != PwmOutput) {
        SetOutputNow(signal, flag, false);
        return;
    }
    if (m_io != nullptr)
        m_io->MarkOutput(PwmOutput, value > 0.0);
    // The state follows the duty asked for; an inverted output is sent the rest.
    const double sent = SpindlePwm::SentDuty(value, SpindlePwm::Settings::From(*TheGeneralSettings()));
    LogMessage(LogOutput, "  SetPwm = %f, onTheFly = %d", sent, flag ? 1 : 0);
    m_streamer.SendReferenced([&](uint16_t* ref) { return m_module.SetPwm(sent, ref, flag, value2); }, !flag);
}

void RealMachine::UpdateSpindlePwm(bool onTheFly)
{
    const auto general = TheGeneralSettings();
    const SpindlePwm::Settings pwm = SpindlePwm::Settings::From(*general);
    if (!onTheFly) {
        // The averaged S is used up by this update, so the next S word starts a new average.
        m_engraverS.Clear();
        if (m_isEngraver && m_nominalS > 0.0)
            UpdatePwm(general->MaxS / m_nominalS);
        // A tool maximum of 0 means no limit. The nominal speed is limited first, then the
        // override: 8000 at 150 % is 12000, above a maximum of 10000, so the override goes back to
        // 100 %.
        if (m_toolMaxS != 0.0) {
            if (m_nominalS > m_toolMaxS) {
                m_nominalS = SpindlePwm::LimitToTool(m_nominalS, m_toolMaxS);
                LogMessage(LogLimited, "UpdatePwm S limited to toolMaxS=%f", m_toolMaxS);
            }
            if (m_nominalS * m_overrides.GetAppliedSpindle() / 100.0 > m_toolMaxS) {
                m_spindleOvr = 100.0;
                ChangeSpindleOvr();
            }
        }
        m_actualS = m_nominalS;
    }
    const MachineState& state = LookAhead();
    // The sign carries the direction; with neither spindle mode set the speed is 0, whatever S
    // says.
    const double signedS = state.GetModeBit(MsbSpindleCw)    ? m_actualS
                           : state.GetModeBit(MsbSpindleCcw) ? -m_actualS
                                                             : 0.0;
    LogMessage(LogOutput, "UpdatePwm nom=%f act=%f fly=%d time=%f", m_nominalS, m_actualS, onTheFly ? 1 : 0, m_pwmTime);
    ExecutePwmCommand(PwmOutput, SpindlePwm::Duty(signedS, pwm), onTheFly, m_pwmTime);
}

void RealMachine::UpdatePwm(double bias)
{
    const int32_t raw = SpindlePwm::LaserBiasParameter(bias, SpindlePwm::Settings::From(*TheGeneralSettings()));
    LogMessage(0x83, "UpdatePwm bias=%d", raw);
    CheckDriverResult(m_module.SetParameter(LaserBiasParameter, &raw, 1));
}

// Before the change is applied to the look-ahead state: the speed and outputs.
bool RealMachine::SpindleCommand(const StateCmd& cmd)
{
    if (cmd.code == 'O') {
        SetOutputNow(cmd.num, cmd.flag, false);
        return true;
    }
    if (cmd.code != 'S')
        return true;
    const AxisVector& at = m_planner.GetPlanPos();
    // An engraver averages its S words together with the planned X and Y. If Add turns a word
    // down, the average is not taken over and the caller gets false.
    if (m_isEngraver) {
        if (!m_engraverS.Add(cmd.arg, at[0], at[1], m_nominalS))
            return false;
        m_nominalS = m_engraverS.GetAverage();
    } else if (std::isfinite(cmd.arg)) {
        m_nominalS = cmd.arg;
    }
    LogMessage(LogOutput, "AddCmd S=%f X=%f", cmd.arg, at[0]);
    return true;
}

// UpdateSpindlePwm clears the collected words, so a repeated call does nothing until new ones
// arrive.
void RealMachine::ApplyCountedSpindle()
{
    if (m_isEngraver && m_engraverS.HasWords())
        UpdateSpindlePwm(false);
}

// The speed must be set before an on-the-fly update, which sends m_actualS as it is; the other
// kind would overwrite it with the nominal speed.
void RealMachine::SpindleRampReached(double speed, double tickFraction)
{
    m_actualS = speed;
    m_pwmTime = tickFraction;
    UpdateSpindlePwm(true);
}

void RealMachine::ThcCommand(const StateCmd& cmd)
{
    // 46 switches the control on, any other number off. The voltage and window are stored even if
    // the start is then refused, and a negative voltage starts it only in automatic mode.
    if (cmd.num == 46) {
        m_thcVolt = cmd.arg;
        m_thcZMin = cmd.argB;
        m_thcZMax = cmd.argC;
        m_thcAuto = m_thc.GetAutoMode();
        if (m_hasThc && (cmd.arg >= 0.0 || m_thcAuto) && m_thc.RequestOn()) {
            InternalWaitStop(false);
            ApplyThc();
        }
        return;
    }
    InternalWaitStop(false);
    m_thc.RequestOff();
    ApplyThc();
    // Z may have been moved by the height control, so the plan has to start again from the real
    // position.
    SyncPlannedPosition(true);
}

void RealMachine::ApplyThc()
{
    const auto general = TheGeneralSettings();
    const AxisParams& zParams = TheAxisParameters()->Axis[ZChannel];
    const int z = TheAxisMapping()->GetMasterAxis(ZChannel);
    const double perUnit = z >= 0 ? m_countsPerUnit[z] : 1.0;
    double lo = m_thcZMin * perUnit;
    double hi = m_thcZMax * perUnit;
    // A negative scale turns the window round: -2 to 10 at -400 counts per unit gives 800 and
    // -4000, swapped to -4000 and 800.
    if (lo > hi)
        std::swap(lo, hi);
    ThcSettings thc;
    thc.on = m_thc.IsActive();
    thc.axis = z;
    thc.gain = general->ThcGain;
    thc.setVoltage = m_thcVolt.load();
    thc.deadBand = general->ThcDeadband;
    thc.divider = general->ThcDivider;
    thc.lowerLimit = static_cast<int32_t>(std::trunc(lo));
    thc.upperLimit = static_cast<int32_t>(std::trunc(hi));
    thc.velocity = std::trunc(zParams.MaxVelocity * zParams.Resolution);
    thc.acceleration = static_cast<int32_t>(std::trunc(zParams.WorkAcceler * zParams.Resolution));
    thc.autoMode = m_thcAuto ? 1 : 0;
    thc.inverted = zParams.DirInverted;
    if (thc.on)
        LogMessage(LogThc, "THC ON volt=%f vel=%f acc=%f auto=%d", thc.setVoltage, thc.velocity,
                   zParams.WorkAcceler * zParams.Resolution, thc.autoMode);
    else
        LogMessage(LogThc, "THC OFF");
    CheckDriverResult(m_module.SetThc(thc));
    if (thc.on || !m_thc.GetAutoMode())
        return;
    // What the controller measured in automatic mode becomes the target.
    int32_t measured = 0;
    // If the reading fails, the old target and automatic mode both stay.
    if (!m_module.GetParameter(ThcVoltageParameter, &measured, 1))
        return;
    m_thcVolt = ThcScale::VoltageFromParameter(measured, general->ThcDivider);
    if (m_machineState != nullptr)
        m_machineState->SetLetterIndexVar('#', ThcVoltageVariable, m_thcVolt.load());
    // From here a start with a negative voltage is refused, as ThcCommand reads this mode anew
    // each time.
    m_thc.SetAutoMode(false);
}

// The spindle override scales the voltage: 120 at 110 % becomes 132, which is stored, sent to the
// module and written to the variable.
void RealMachine::ScaleThcVoltage()
{
    const double divider = TheGeneralSettings()->ThcDivider;
    m_thcVolt = m_overrides.GetAppliedSpindle() * m_thcVolt.load() / 100.0;
    const int32_t raw = ThcScale::VoltageParameter(m_thcVolt.load(), divider);
    CheckDriverResult(m_module.SetParameter(ThcVoltageParameter, &raw, 1));
    if (m_machineState != nullptr)
        m_machineState->SetLetterIndexVar('#', ThcVoltageVariable, m_thcVolt.load());
}
