// The real machine's hand-wheel jog: a channel follows the wheel's counts in
// a closed loop every 10 ms until it is stopped.

#include "coordinates/Transformation.h"
#include "foundation/AxisCounts.h"
#include "foundation/Clock.h"
#include "foundation/Error_t.h"
#include "foundation/LogMessage.h"
#include "foundation/Print.h"
#include "interpreter/MachineState.h"
#include "interpreter/MotionLimits.h"
#include "parameters/AxisParameters.h"
#include "parameters/SettingsStore.h"
#include "realmachine/MotionModule.h"
#include "realmachine/RealMachine.h"
#include "realmachine/RealMachineIo.h"

#include <algorithm>
#include <cmath>

// Keeps the USB wheel's latest sample and runs the jog that follows whichever wheel is configured.
// Requests are posted as a HandwheelJogCmd and handled by ServeHandwheel, which has
// StartHandwheelJogNow work out direction, limits and ramps and put the module into hand-wheel
// mode, then stays in ExecuteHandwheelJog. The loop runs as long as StateHandwheelJog is set;
// StopHandwheelJog clears it, also when a stop request is handled from inside the loop. ReadWheel
// hides which wheel is the source, and display calls do nothing without an I/O object.
void RealMachine::SetHandWheelPos(int position, int timestamp, int elapsed)
{
    m_usbWheelPos = position;
    m_usbWheelStamp = timestamp;
    m_usbWheelEventTime = elapsed;
    LogMessage(0x44, "SetHandWheelPos p=%X ts=%X et=%X", static_cast<unsigned>(position),
               static_cast<unsigned>(timestamp), static_cast<unsigned>(elapsed));
}

void RealMachine::StartHandwheelJog(bool on, int axis, double step, double speed, bool snap)
{
    Post(HandwheelJogCmd{.on = on, .axis = axis, .step = step, .speed = speed, .flag = snap});
}

void RealMachine::GetUsbHandwheel(int32_t values[3]) const
{
    values[0] = m_usbWheelPos.load();
    values[1] = m_usbWheelEventTime.load();
    values[2] = m_usbWheelStamp.load();
}

int RealMachine::GetHandWheelValue(int channel) const
{
    return m_io != nullptr ? m_io->HandwheelValue(channel) : 0;
}

void RealMachine::SetDisplayText(const std::string& text)
{
    if (m_io != nullptr)
        m_io->SetDisplayText(text);
}

void RealMachine::SetDisplayWord(int value)
{
    if (m_io != nullptr)
        m_io->SetDisplayLine(value);
}

// Both sources deliver the same order: count, time of the last change, sample stamp. With no
// usable source all three are 0, so the loop sees a wheel that stands still.
void RealMachine::ReadWheel(int& count, int& t1, int& t2) const
{
    if (GetHandwheelKind() == UsbHandwheel) {
        count = m_usbWheelPos.load();
        t1 = m_usbWheelEventTime.load();
        t2 = m_usbWheelStamp.load();
    } else if (GetHandwheelKind() == NetworkHandset && m_io != nullptr) {
        count = m_io->HandwheelValue(0);
        t1 = m_io->HandwheelValue(1);
        t2 = m_io->HandwheelValue(2);
    } else {
        count = t1 = t2 = 0;
    }
}

void RealMachine::ServeHandwheel(Cmd& cmd, const HandwheelJogCmd& request)
{
    if (!request.on) {
        if (HasFlags(StateHandwheelJog))
            StopHandwheelJog();
        cmd.Reply();
        return;
    }
    const bool noHandset = GetHandwheelKind() == NetworkHandset && (m_io == nullptr || !m_io->HasHandset());
    // A start that cannot run is answered like any other, without an error; the caller learns of
    // it only by the jog not beginning.
    if (HasFlags(StateBusy) || !m_connected || noHandset) {
        cmd.Reply();
        return;
    }
    BeginCommand();
    HandwheelJog jog;
    bool started = false;
    try {
        started = StartHandwheelJogNow(request, jog);
    } catch (const Error_t& e) {
        Print(e.GetText());
    }
    // The reply goes out once the start is decided, since the loop below lasts until the jog is
    // stopped.
    cmd.Reply();
    if (started) {
        try {
            ExecuteHandwheelJog(jog);
        } catch (const Error_t& e) {
            if (!e.Is(ErrorCode::UserBreak))
                Print(e.GetText());
            // A set flag means the stop has not gone through yet, so the module may still be in
            // hand-wheel mode.
            if (HasFlags(StateHandwheelJog))
                StopHandwheelJog();
        }
        try {
            // The loop commands the module directly and leaves the planner untouched, so the
            // planned position must be taken anew before another move builds on it.
            SyncPlannedPosition(true);
        } catch (const Error_t& e) {
            LogMessage(0x23, "Handwheel wind-down ended by error %d", e.GetCode());
        }
        ClearFlags(StateBreak | StateBreakCaught);
        StartEndMotionTimer();
        LogMessage(0x8001, "ExecuteHandwheelJog leave");
    }
    ClearFlags(StateBusy | StateHandwheelJog);
}

bool RealMachine::StartHandwheelJogNow(const HandwheelJogCmd& request, HandwheelJog& jog)
{
    const Error_t begun = TryBeginMotion(true);
    if (begun.GetCode() != 0) {
        Print(begun.GetText());
        return false;
    }
    const int ch = request.axis;
    const double step = request.step;
    // A zero step would divide by zero in the snapping below and give no direction. A negative
    // step is accepted.
    if (ch < 0 || ch >= AxisVector::Size || step == 0.0 || !std::isfinite(step) || m_machineState == nullptr)
        return false;
    const MachineState& state = *m_machineState;
    const Transformation* trans = state.GetActiveTrans();
    const auto toWork = [trans](const AxisVector& p) { return trans != nullptr ? trans->MachineToWork(p) : p; };
    const auto toMachine = [trans](const AxisVector& p) { return trans != nullptr ? trans->WorkToMachine(p) : p; };

    HandwheelJog::Setup s;
    // A rotated or mapped frame moves X, Y and Z together for one of them.
    s.mask = ch <= 2 && trans != nullptr && (trans->IsRotated() || trans->IsSurfaceMapped()) ? 7u : 1u << ch;
    s.step = step;
    AxisVector start = toWork(GetActualPositionNow());
    // Snapping is done in work coordinates, so the wheel's steps fall on multiples of the step
    // there: 1.30 with step 0.25 gives round(5.2) = 5, so 1.25.
    if (request.flag)
        start[ch] = std::round(start[ch] / step) * step;
    AxisVector d;
    d[ch] = step;
    // The machine move for one wheel step. Taking the difference of two converted points cancels
    // the offsets and keeps a rotation or the local slope of a mapped surface.
    s.dir = toMachine(start + d) - toMachine(start);
    double v = request.speed;
    LimitVelocityByAxes(s.dir, v);
    // An unusable speed becomes 0, which also brings the axis speeds below down to 0 at most.
    s.velocity = std::isfinite(v) && v > 0.0 ? v : 0.0;
    const auto axes = TheAxisParameters();
    s.acceleration = axes->WheelAccFactor * MaxAccelerationAlong(s.dir) / 100.0;
    DistanceToSoftLimits(state, toMachine(start), s.dir, s.back, s.fwd);
    for (int k = 0; k < AxisVector::Size; ++k) {
        if ((s.mask & (1u << k)) == 0)
            continue;
        s.axisVmax[k] = std::min(axes->Axis[k].MaxVelocity, s.velocity);
        // Speed change allowed per 10 ms cycle, with the factor in percent: acceleration 500 at
        // factor 50 gives 500 * 50 * 0.0001 = 2.5.
        s.accStep[k] = axes->Axis[k].WorkAcceler * axes->WheelAccFactor * 0.0001;
        s.axisMin[k] = state.GetAxisMin(k);
        s.axisMax[k] = state.GetAxisMax(k);
    }
    // Filter time in cycles, at least one: 100 ms gives 11, 0 gives 1.
    s.filterLength = axes->WheelFilterTime / 10 + 1;
    s.usbWheel = GetHandwheelKind() == UsbHandwheel;
    // Converts a wheel position in steps to a machine position. It copies start, channel and step
    // because it outlives this call, but holds the transformation by pointer, so that object must
    // last as long as the jog.
    s.positionAt = [toMachine, start, ch, step](double pos) {
        AxisVector w = start;
        w[ch] += step * pos;
        return toMachine(w);
    };
    LogMessage(0x8001, "Start handwheel jog a=%d step=%f v=%f", ch, step, s.velocity);
    CheckDriverResult(m_module.SetHandwheelMode(s.acceleration, s.velocity, 0.025, 0.02));
    m_wheelVel = s.velocity;
    int count = 0;
    int t1 = 0;
    int t2 = 0;
    ReadWheel(count, t1, t2);
    jog.Start(s, count, t1, t2);
    SetFlags(StateHandwheelJog);
    LogMessage(0x43, "StartHandwheelJog startPos=%f rawPos=%d", start[ch], count);
    return true;
}

void RealMachine::ExecuteHandwheelJog(HandwheelJog& jog)
{
    const AxisCompensation& comp = m_streamer.GetCompensation();
    int check = 0;
    while (HasFlags(StateHandwheelJog)) {
        // Starting from 0, the first pass does the full check at once; the reset to 3 then gives
        // three light cycles before the next one.
        if (--check < 0) {
            // Every fourth cycle: machine stops and the worker's mailbox.
            CheckMachineStop(true);
            StopManualMotionForDoor();
            CheckBreak(0);
            // CheckBreak may have handled a stop request. Without this test one more jog command
            // would reach a module already taken out of hand-wheel mode.
            if (!HasFlags(StateHandwheelJog))
                break;
            check = 3;
        } else if (IsLinkUp()) {
            if (m_io != nullptr)
                m_io->PollHandwheel();
            ReadBack();
        }
        int count = 0;
        int t1 = 0;
        int t2 = 0;
        ReadWheel(count, t1, t2);
        const HandwheelJog::Command c = jog.Cycle(count, t1, t2, GetActualPositionNow());
        // A tool whose Z is another head: the wheel's Z drives that head, as
        // the read-back (and so the loop) counts it.
        AxisVector velocity = c.cmd;
        if (m_machineState != nullptr)
            m_machineState->SwapToolAxis(velocity);
        const AxisCounts counts = comp.VelocityToCounts(velocity);
        CheckDriverResult(m_module.HandwheelJogTo(c.fraction, counts.Data(), m_axesPerPos));
        m_clock.SleepFor(WheelCycleMicros);
    }
}

void RealMachine::StopHandwheelJog()
{
    LogMessage(0x8001, "Stop handwheel jog");
    // Switching off passes the velocity the jog was started with, so m_wheelVel may be zeroed only
    // afterwards.
    CheckDriverResult(m_module.SetHandwheelMode(0.0, m_wheelVel, 0.0, 0.0));
    m_wheelVel = 0.0;
    ClearFlags(StateHandwheelJog);
}
