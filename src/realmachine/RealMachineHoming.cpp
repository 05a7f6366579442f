// The real machine's homing: each channel to its home switch, off it slowly,
// to its offset, and its counter loaded with the home position.

#include "foundation/AxisCounts.h"
#include "foundation/Error_t.h"
#include "foundation/FormatString.h"
#include "foundation/LogMessage.h"
#include "foundation/Print.h"
#include "foundation/TextMark.h"
#include "interpreter/MachineState.h"
#include "interpreter/MachineStateBit.h"
#include "interpreter/TextCatalog.h"
#include "parameters/AxisMapping.h"
#include "parameters/AxisParameters.h"
#include "parameters/GeneralSettings.h"
#include "parameters/SettingsStore.h"
#include "realmachine/AxisCompensation.h"
#include "realmachine/MotionModule.h"
#include "realmachine/RealMachine.h"
#include "realmachine/RealMachineIo.h"
#include "realmachine/TraceBuffer.h"

#include <cmath>
#include <string>

namespace {

constexpr int LogHoming = 0x43;
constexpr int LogFlags = 0x44;
constexpr int HomeSwitchInput = 30;
constexpr int MaxHomeSwitchMode = 4;
constexpr int XChannel = 0;
constexpr int YChannel = 1;
// The homing order whose first move takes X and Y to their switches together.
constexpr int HomeXyTogether = 4;

// The translated text with its first %s, %d or %f filled by hand: a
// catalogue text never reaches printf.
std::string Fill(const char* key, const std::string& value)
{
    std::string text = TextCatalog::Translate(key);
    for (size_t at = text.find('%'); at != std::string::npos; at = text.find('%', at + 1)) {
        if (at + 1 < text.size() && (text[at + 1] == 's' || text[at + 1] == 'd' || text[at + 1] == 'f')) {
            text.replace(at, 2, value);
            break;
        }
    }
    return text;
}

StopSignals Only(int signal, bool estop, bool whenInactive)
{
    StopSignals c;
    c.withLimits = false;
    c.Add(signal, estop, whenInactive);
    return c;
}

// The move off an active home switch: the other limit stops it, unless the
// approach limit shares its input (then that input is active on the switch
// too); the switch going off ends it.
StopSignals OffTheSwitch(int homeSwitch, int approachLimit, int otherLimit)
{
    StopSignals c = Only(otherLimit, true, false);
    c.Remove(approachLimit);
    c.Add(homeSwitch, false, true);
    return c;
}

} // namespace

// What "HomeSwitchMode" makes of one configured axis.
struct RealMachine::HomingParams {
    bool homes = false;
    bool valid = true;
    int dir = 0;
    double homePosition = 0.0;
    int homeSwitch = 0;
    int approachLimit = 0;
    int otherLimit = 0;
};

RealMachine::HomingParams RealMachine::GetHomingParams(const AxisParams& rec, int axis)
{
    HomingParams p;
    p.homeSwitch = HomeSwitchInput + axis;
    p.homePosition = rec.HomePosition;
    const int mode = rec.HomeSwitchMode;
    if (mode <= 0)
        return p;
    if (mode > MaxHomeSwitchMode) {
        p.valid = false;
        return p;
    }
    p.homes = true;
    p.dir = (mode == 1 || mode == 3) ? -1 : 1;
    if (mode == 1)
        p.homePosition = rec.MinPosition;
    else if (mode == 2)
        p.homePosition = rec.MaxPosition;
    p.approachLimit = p.dir < 0 ? LimitMinusInput + axis : LimitPlusInput + axis;
    p.otherLimit = p.dir < 0 ? LimitPlusInput + axis : LimitMinusInput + axis;
    return p;
}

void RealMachine::ExecuteHome(int mask, bool setOnly)
{
    LogMessage(0x8001, "ExecuteHome start");
    const auto axes = TheAxisParameters();
    const auto mapping = TheAxisMapping();
    int allFlags = 0;
    // Switches are found in raw machine counts: no pitch table, work offset
    // or tool offset may bend the moves or the loaded positions.
    AxisCompensation& comp = m_streamer.GetCompensation();
    const bool pitchWasOn = comp.IsPitchOn();
    const int workOffset = m_machineState != nullptr ? m_machineState->GetCurrTransNum() : 0;
    comp.EnablePitch(false);
    UseWorkOffset(0);
    if (m_machineState != nullptr)
        m_machineState->EnableToolOffset(false);
    LookAhead().EnableToolOffset(false);
    try {
        SyncPlannedPosition(false);
        bool ok = true;
        for (int i = 0; i < AxisParameters::NumChannels && ok; ++i) {
            const int ch = mapping->GetChannelOfName(axes->GetHomingAxis(i) + 1);
            if (!mapping->IsChannelUsed(ch)) {
                LogMessage(LogFlags, "Skipping unused axis i=%d a=%d", i, ch);
                continue;
            }
            allFlags |= 1 << ch;
            if ((mask & (1 << ch)) != 0)
                ok = HomeChannel(ch, mask, setOnly);
            LogMessage(LogFlags, "HomeFlags=%X", m_homedMask.load());
        }
    } catch (const Error_t& e) {
        Print(e.GetText());
    }
    // Whatever ended the run: the limits are armed again.
    m_keepStopCond = false;
    m_probeMoveActive = false;
    m_activeStop.reset();
    ArmStopCondition(nullptr);
    AllHomedCheck(allFlags);
    StartEndMotionTimer();
    if (m_trace != nullptr)
        m_trace->WriteChange(m_streamer.GetLastRef(), GetLine(), 0.0, nullptr);
    comp.EnablePitch(pitchWasOn);
    if (workOffset != 0 || pitchWasOn) {
        UseWorkOffset(workOffset);
        // The loaded counts now read through the pitch table.
        try {
            SyncPlannedPosition(false);
        } catch (const Error_t& e) {
            Print(e.GetText());
        }
    }
    LogMessage(0x8001, "ExecuteHome end");
}

void RealMachine::UseWorkOffset(int number)
{
    if (m_machineState != nullptr)
        m_machineState->SetCurrOffsetFromFile(number);
    if (&LookAhead() != m_machineState)
        LookAhead().SetCurrOffsetFromFile(number);
}

void RealMachine::SetHomedMask(int axisMask)
{
    const auto mapping = TheAxisMapping();
    int required = 0;
    for (int name = 1; name <= AxisParameters::NumChannels; ++name) {
        const int ch = mapping->GetChannelOfName(name);
        if (mapping->IsChannelUsed(ch))
            required |= 1 << ch;
    }
    m_homedMask = axisMask;
    if (axisMask != required)
        return;
    if (m_machineState != nullptr)
        m_machineState->SetModeBit(MsbAllHomed, true);
    // Outputs are switched on the worker only.
    if (OnWorker())
        SwitchOutput(HomedOutput, true, true);
    else
        Post(QueueSetOutputCmd{.signal = HomedOutput, .on = true});
}

void RealMachine::AllHomedCheck(int usedMask)
{
    LogMessage(LogFlags, "AllFlags=%X", usedMask);
    if (usedMask == 0 || (m_homedMask.load() & usedMask) != usedMask)
        return;
    if (m_machineState != nullptr)
        m_machineState->SetModeBit(MsbAllHomed, true);
    SwitchOutput(HomedOutput, true, true);
}

bool RealMachine::HomeChannel(int ch, int mask, bool setOnly)
{
    const auto axes = TheAxisParameters();
    const auto mapping = TheAxisMapping();
    const AxisParams& rec = axes->Axis[ch];
    const int m = mapping->GetMasterAxis(ch);
    const int s = mapping->GetSlaveAxis(ch);
    const std::string name = mapping->GetChannelName(ch);
    const HomingParams p = GetHomingParams(rec, m);
    if (!p.valid) {
        // Direction and switches would be undefined: the channel stays unhomed.
        Print(Fill(TextMark("Homing mode of axis %s is not valid"), name) + " (" + std::to_string(rec.HomeSwitchMode) +
              ")");
        return true;
    }
    if (!p.homes || setOnly || (mask == -1 && rec.HomeExclude)) {
        LogMessage(LogFlags, "Skipping axis a=%d %s", ch, name.c_str());
        ResetPosition(ch, p.homePosition, m, s);
        return true;
    }
    HomingParams sp;
    bool hasSlave = s >= 0;
    if (hasSlave) {
        sp = GetHomingParams(rec, s);
        // A pair on one switch homes as one axis.
        hasSlave = m_io == nullptr || !m_io->InputsSharePin(p.homeSwitch, sp.homeSwitch);
    }
    const bool bothSwitches = hasSlave && axes->GantryHomeMode;
    Print(Fill(TextMark("Homing axis %s"), name));
    // Parked on a home switch whose input also carries a limit, the standard
    // condition holds the module stopped: the condition of the move off the
    // switch takes its place before the motion begins.
    if (GetInput(p.homeSwitch) && m_io != nullptr && m_io->CheckStopCondition(StopSignals{}) != 0) {
        LogMessage(LogHoming, "Homing: start on the switch");
        m_activeStop = OffTheSwitch(p.homeSwitch, p.approachLimit, p.otherLimit);
        ArmStopConditionAnswered(&*m_activeStop);
        ClearBufferWithSync();
    }
    BeginMotion(false);
    m_keepStopCond = true;
    // A stop flag left by the channel before would end this channel's first move at once.
    if ((m_modStatus & 0x8) != 0) {
        LogMessage(0x83, "Home ClearStopMask");
        ClearBufferWithSync();
    }
    if (ch == XChannel && axes->HomingOrder == HomeXyTogether && (mask & (1 << YChannel)) != 0)
        ApproachXyTogether(p.dir, p.homeSwitch, p.approachLimit);

    double released[2] = {0.0, 0.0};
    for (int pass = 1; pass <= (hasSlave ? 2 : 1); ++pass) {
        if (!HomeSwitchPass(ch, pass, p, hasSlave ? &sp : nullptr, bothSwitches, released[pass - 1])) {
            m_keepStopCond = false;
            return false;
        }
    }
    m_keepStopCond = false;

    LogMessage(LogHoming, "Homing: move offset");
    // Printed in the display's unit; degrees stay degrees.
    const double unit =
        TheGeneralSettings()->DisplayInch && !AxisMapping::IsRotaryName(mapping->GetNameOfChannel(ch)) ? 25.4 : 1.0;
    StopSignals offset = Only(p.otherLimit, true, false);
    if (hasSlave) {
        offset.Add(sp.otherLimit, true, false);
        const double homeErr = GetActualPositionNow()[ch] - p.homePosition;
        const double skew = released[0] - released[1];
        MoveGantryOffset(ch, m, s, released[0] - p.dir * rec.RefOffset, released[1] - p.dir * rec.SlaveOffset, offset);
        Print(
            Fill(TextMark("Homing offset (master)= %f"), FormatString("%f", (homeErr + skew + rec.RefOffset) / unit)));
        Print(Fill(TextMark("Homing offset (slave) = %f"), FormatString("%f", (rec.SlaveOffset + homeErr) / unit)));
    } else {
        MoveRelative(ch, -p.dir * rec.RefOffset, rec.RefVelocity, offset);
        Print(Fill(TextMark("Homing offset = %f"),
                   FormatString("%f", (GetActualPositionNow()[ch] - p.homePosition) / unit)));
    }
    if (m_io != nullptr && m_io->CheckStopCondition(offset) == 2) {
        Print(TextCatalog::Translate("Limit triggered during homing"));
        return false;
    }
    ResetPosition(ch, p.homePosition, m, s);
    return true;
}

bool RealMachine::HomeSwitchPass(int ch, int pass, const HomingParams& p, const HomingParams* sp, bool bothSwitches,
                                 double& released)
{
    const AxisParams rec = TheAxisParameters()->Axis[ch];
    const int sw = pass == 1 ? p.homeSwitch : sp->homeSwitch;
    const bool slaveOn = sp != nullptr && GetInput(sp->homeSwitch);
    if (GetInput(p.homeSwitch) || slaveOn) {
        LogMessage(LogHoming, "Homing: clear switch");
        bool cleared = true;
        if (pass == 2)
            cleared = ClearSwitch(ch, p.dir, sp->homeSwitch, sp->approachLimit, sp->otherLimit);
        if (cleared && (pass == 1 || bothSwitches))
            cleared = ClearSwitch(ch, p.dir, p.homeSwitch, p.approachLimit, p.otherLimit);
        if (!cleared)
            return false;
    }

    LogMessage(LogHoming, "Homing: approach switch");
    const auto sharesPin = [this](int a, int b) { return m_io != nullptr && m_io->InputsSharePin(a, b); };
    StopSignals approach = Only(sw, false, false);
    if (!sharesPin(p.approachLimit, p.homeSwitch))
        approach.Add(p.approachLimit, true, false);
    if (bothSwitches && pass == 1)
        approach.Add(sp->homeSwitch, false, false);
    if (sp != nullptr && !sharesPin(sp->approachLimit, sp->homeSwitch))
        approach.Add(sp->approachLimit, true, false);
    const double travel = rec.MaxPosition - rec.MinPosition + 2.0 * (rec.RefOffset + rec.RefTolerance);
    MoveRelative(ch, p.dir * travel, rec.RefVelocity, approach);
    const bool reached = bothSwitches ? GetInput(p.homeSwitch) || GetInput(sp->homeSwitch) : GetInput(sw);
    if (!reached) {
        Print(TextCatalog::Translate("Home switch not reached"));
        return false;
    }

    if (bothSwitches && pass == 1) {
        // The side on its switch waits while the other one catches up, at
        // most the tolerance further.
        const auto mapping = TheAxisMapping();
        const bool masterOn = GetInput(p.homeSwitch);
        if (!masterOn || !GetInput(sp->homeSwitch)) {
            const int held = masterOn ? mapping->GetMasterAxis(ch) : mapping->GetSlaveAxis(ch);
            AxisVector target = m_planner.GetPlanPos();
            target[ch] += p.dir * rec.RefTolerance;
            MoveOneSide(ch, held, target, rec.RefVelocity,
                        Only(masterOn ? sp->homeSwitch : p.homeSwitch, false, false));
        }
    }

    LogMessage(LogHoming, "Homing: precision inching");
    const double inching = rec.RefInching > 0.0 ? rec.RefInching : rec.DefaultInchingVelocity();
    const bool stopped = MoveRelative(ch, -p.dir * rec.RefTolerance, inching, Only(sw, false, true));
    if (GetInput(sw) && !stopped) {
        Print(TextCatalog::Translate("Error clearing home switch"));
        return false;
    }
    released = GetActualPositionNow()[ch];
    return true;
}

void RealMachine::MoveGantryOffset(int ch, int master, int slave, double masterRelease, double slaveRelease,
                                   const StopSignals& condition)
{
    const double speed = TheAxisParameters()->Axis[ch].RefVelocity;
    AxisVector target = m_planner.GetPlanPos();
    double mMove = masterRelease - target[ch];
    double sMove = slaveRelease - target[ch];
    const double common = std::fabs(mMove) <= std::fabs(sMove) ? mMove : sMove;
    target[ch] += common;
    LogMessage(LogHoming, "Homing: move offset (gantry both)");
    MoveToProbe(target, speed, condition);
    mMove -= common;
    sMove -= common;
    if (mMove != 0.0) {
        target[ch] += mMove;
        LogMessage(LogHoming, "Homing: move offset (gantry master)");
        MoveOneSide(ch, slave, target, speed, condition);
    }
    if (sMove != 0.0) {
        target[ch] += sMove;
        LogMessage(LogHoming, "Homing: move offset (gantry slave)");
        MoveOneSide(ch, master, target, speed, condition);
    }
}

void RealMachine::MoveOneSide(int ch, int heldAxis, const AxisVector& target, double speed,
                              const StopSignals& condition)
{
    AxisCompensation& comp = m_streamer.GetCompensation();
    // Both sides count on from where they stand, also after a failed move.
    const auto recouple = [this, ch, &comp] {
        AxisCounts at;
        uint16_t ref = 0;
        if (m_module.GetPosition(at.Data(), m_axesPerPos, &ref))
            comp.RecoupleChannel(ch, at);
    };
    comp.HoldAxis(heldAxis);
    try {
        MoveToProbe(target, speed, condition);
    } catch (...) {
        recouple();
        throw;
    }
    recouple();
}

void RealMachine::ApproachXyTogether(int xDir, int xHomeSwitch, int xApproachLimit)
{
    const auto axes = TheAxisParameters();
    const auto mapping = TheAxisMapping();
    const AxisParams& xRec = axes->Axis[XChannel];
    const AxisParams& yRec = axes->Axis[YChannel];
    const HomingParams y = GetHomingParams(yRec, mapping->GetMasterAxis(YChannel));
    if (!y.homes || !y.valid)
        return;
    LogMessage(LogHoming, "Homing: X+Y simultaneously");
    // Whichever switch comes first ends the move; each axis then homes on its own.
    StopSignals both = Only(xHomeSwitch, false, false);
    both.Add(y.homeSwitch, false, false);
    both.Add(xApproachLimit, true, false);
    both.Add(y.approachLimit, true, false);
    const int ySlave = mapping->GetSlaveAxis(YChannel);
    if (ySlave >= 0) {
        const HomingParams s = GetHomingParams(yRec, ySlave);
        both.Add(s.homeSwitch, false, false);
        both.Add(s.approachLimit, true, false);
    }
    const double travel = std::min(xRec.MaxPosition - xRec.MinPosition, yRec.MaxPosition - yRec.MinPosition);
    AxisVector target = m_planner.GetPlanPos();
    target[XChannel] += xDir * travel;
    target[YChannel] += y.dir * travel;
    MoveToProbe(target, std::hypot(xRec.RefVelocity, yRec.RefVelocity), both);
}

bool RealMachine::ClearSwitch(int ch, int dir, int homeSwitch, int approachLimit, int otherLimit)
{
    const AxisParams rec = TheAxisParameters()->Axis[ch];
    const StopSignals off = OffTheSwitch(homeSwitch, approachLimit, otherLimit);
    MoveRelative(ch, -dir * rec.RefTolerance, rec.RefVelocity, off);
    MoveRelative(ch, -dir * rec.RefOffset, rec.RefVelocity, Only(otherLimit, true, false));
    if (GetInput(homeSwitch)) {
        Print(TextCatalog::Translate("Error clearing home switch"));
        return false;
    }
    return true;
}

void RealMachine::ResetPosition(int channel, double position, int master, int slave)
{
    AxisCompensation& comp = m_streamer.GetCompensation();
    // The counter gets the backlash offset of the last direction too: the
    // streamer counts on from the position with that offset.
    const AxisCounts offset = comp.DirectionOffset(comp.GetBacklashSigns());
    // The drives stand where the compensation matrix puts the machine point,
    // so that the next move starts from the loaded counts.
    AxisVector at = m_planner.GetPlanPos();
    at[channel] = position;
    for (int axis : {master, slave}) {
        if (axis < 0)
            continue;
        const auto counts =
            static_cast<int32_t>(std::lround(comp.GetCountsPerUnit(axis) * comp.DriveCoordinate(at, axis))) +
            offset[axis];
        LogMessage(LogHoming, "ResetPosition a=%d end=%f off=%d", axis, position, counts);
        CheckDriverResult(m_module.SetAxisPosition(axis, counts));
        comp.ClearSkew(axis);
    }
    CheckDriverResult(m_module.WaitAnswered()); // the position read back is the loaded one
    // Not known to be loaded: the axis must not count as homed.
    if (!IsLinkUp())
        RaiseError(ErrorCode::NetworkError);
    ReadBack();
    m_planner.SetPlanPos(at);
    m_streamer.SetPosition(at);
    m_prevActPos[channel] = position;
    m_homedMask.fetch_or(1 << channel);
}
