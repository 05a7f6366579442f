/*
 * Sums spindle words, remembers where the first was programmed, and releases their average as one
 * ramp.
 */
#include "realmachine/EngraverSpindle.h"

#include <cmath>

bool EngraverSpindle::Add(double s, double x, double y, double inForce)
{
    if (!std::isfinite(s) || (m_count == 0 && s == inForce))
        return false;
    if (m_count == 0) {
        m_x = x;
        m_y = y;
    }
    ++m_count;
    m_total += s;
    return true;
}

EngraverSpindle::Ramp EngraverSpindle::Take()
{
    Ramp ramp;
    if (m_count > 0)
        ramp = Ramp{.on = true, .x = m_x, .y = m_y, .speed = GetAverage()};
    // Has to follow the average, which it would reset to zero.
    Clear();
    return ramp;
}

void EngraverSpindle::Clear()
{
    m_count = 0;
    m_total = 0.0;
}

double EngraverSpindle::TickFraction(const Ramp& ramp, const AxisVector& from, const AxisVector& to)
{
    const double before = std::hypot(from[0] - ramp.x, from[1] - ramp.y);
    const double after = std::hypot(to[0] - ramp.x, to[1] - ramp.y);
    // Distances 3 before and 1 after give 0.75; a tick without any distance gives 0.
    return before + after > 0.0 ? before / (before + after) : 0.0;
}
