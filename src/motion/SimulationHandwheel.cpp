/*
 * Turns changes of the hand-wheel count into immediate jumps of the simulated position while the
 * jog flag is set. StartHandwheelJog resets the reference count, so the next report only sets it
 * and moves nothing. Both methods hold one lock, so a report cannot see a half-changed axis and
 * step.
 */
#include "motion/Simulation.h"

#include "foundation/LogMessage.h"

#include <cstdlib>

void Simulation::StartHandwheelJog(bool on, int axis, double step, double speed, bool snap)
{
    (void)speed, (void)snap;
    std::lock_guard<std::mutex> lock(m_wheelLock);
    m_wheel = WheelJog{axis, step};
    if (on && axis >= 0 && axis < AxisVector::Size)
        SetFlags(StateHandwheelJog);
    else
        ClearFlags(StateHandwheelJog);
}

void Simulation::SetHandWheelPos(int position, int timestamp, int elapsed)
{
    (void)timestamp, (void)elapsed;
    std::lock_guard<std::mutex> lock(m_wheelLock);
    if (!HasFlags(StateHandwheelJog))
        return;
    if (!m_wheel.counted) {
        m_wheel.counted = true;
        m_wheel.count = position;
        return;
    }
    // Counts that arrive while a move runs are kept for the next report.
    const int delta = position - m_wheel.count;
    if (delta == 0 || HasFlags(StateBusy | StatePaused) || m_wheel.step <= 0.0)
        return;
    m_wheel.count = position;
    AxisVector direction;
    // With a step of 0.1, a count going from 5 to 2 gives direction -1 and distance 0.3.
    direction[m_wheel.axis] = delta > 0 ? 1.0 : -1.0;
    double feed = 0.0;
    const AxisVector target = ComputeJogStep(GetPositionNow(), direction, feed, std::abs(delta) * m_wheel.step, false);
    LogMessage(0x43, "Simulation hand-wheel: axis %d by %d counts", m_wheel.axis, delta);
    SetPosition(target);
}
