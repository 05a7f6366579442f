#include "toolpath/ViewAnimation.h"

#include <cmath>

void ViewAnimation::Step(float step, int spinMode)
{
    if (spinMode == SpinClockwise)
        m_spinAngle -= SpinPerStep * step;
    else if (spinMode == SpinCounterClockwise)
        m_spinAngle += SpinPerStep * step;
    // Keep the angle small so the fraction is not lost over a long run.
    m_spinAngle = std::fmod(m_spinAngle, 360.0f);

    const float d = m_increasing ? step : -step;
    m_swingX += d;
    m_swingY += d;
    if (m_increasing && m_swingX > SwingLimit)
        m_increasing = false;
    else if (!m_increasing && m_swingX < -SwingLimit)
        m_increasing = true;
}
