#include "toolpath/MachiningTime.h"

#include <cmath>

#include "foundation/Log_Client.h"
#include "interpreter/MotionLimits.h"

void MachiningTime::AddSegment(const AxisVector& from, const AxisVector& to, LineKind kind, double feed)
{
    if (kind == LineKind::Programmed)
        return;
    const AxisVector d = to - from;
    double v = kind == LineKind::Rapid ? 3.0 * m_rapidSpeed : feed;
    if (v > 0.0 && std::isfinite(v))
        LimitVelocityByAxes(d, v);
    Add(d.Length(), v);
}

void MachiningTime::AddArc(double length, LineKind kind, double feed)
{
    if (kind == LineKind::Rapid || kind == LineKind::Programmed)
        return;
    Add(length, feed);
}

void MachiningTime::Add(double length, double speed)
{
    if (!(length > 0.0) || !std::isfinite(length))
        return;
    if (!(speed > 0.0) || !std::isfinite(speed)) {
        if (m_untimed++ == 0)
            LogPrintf(17, "Grafic: move without feed left out of the machining time\n");
        return;
    }
    m_total += length / speed;
}
