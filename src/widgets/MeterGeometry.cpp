/*
 * Turns meter values into angles and angles into pixels, calculating in floating point until the
 * final truncation or rounding.
 */
#include "widgets/MeterGeometry.h"

#include <cmath>
#include <numbers>

int MeterGeometry::NeedlePosition(int value) const
{
    if (m_rangeMax == m_rangeMin)
        return 0;
    // With a range of 0 to 100 over angles 0 to 180, value 25 gives 45.
    const double factor = double(m_angleEnd - m_angleStart) / (double(m_rangeMax) - m_rangeMin);
    return static_cast<int>((double(value) - m_rangeMin) * factor);
}

std::vector<MeterGeometry::Tick> MeterGeometry::MajorTicks(int tickCount) const
{
    std::vector<Tick> ticks;
    if (tickCount <= 0)
        return ticks;
    const double span = double(m_angleEnd) - m_angleStart;
    const double step = span / (tickCount + 1);
    const double perUnit = span / (double(m_rangeMax) - m_rangeMin);
    for (int k = 0; k <= tickCount + 1; ++k) {
        const double g = m_angleStart + k * step;
        // Equal angles make perUnit 0 and an empty range makes it infinite or NaN, so the division
        // below would give no usable label.
        const int label = perUnit == 0 || !std::isfinite(perUnit)
                              ? m_rangeMin
                              : m_rangeMin + static_cast<int>(std::round((g - m_angleStart) / perUnit));
        ticks.push_back({g, label});
    }
    return ticks;
}

MeterGeometry::Point MeterGeometry::PointAt(int w, int h, double distance, double angleDegrees)
{
    const double a = angleDegrees * std::numbers::pi / 180;
    // Subtracting the sine makes 90 degrees point up, as pixel rows grow downward.
    return {static_cast<int>(w / 2 - distance * std::cos(a)), static_cast<int>(h / 2 - distance * std::sin(a))};
}
