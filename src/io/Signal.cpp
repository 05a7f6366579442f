/*
 * Stores a linear range and maps raw register values onto it.
 */
#include "io/Signal.h"

bool Signal::SetRange(double valueMin, double valueMax, int32_t registerMin, int32_t registerMax)
{
    if (registerMin == registerMax)
        return false;
    m_valueMin = valueMin;
    m_valueMax = valueMax;
    m_registerMin = registerMin;
    m_registerMax = registerMax;
    m_hasRange = true;
    return true;
}

double Signal::Scale(int32_t raw) const
{
    if (!m_hasRange || m_registerMin == m_registerMax)
        return 0.0;
    // Subtracting as doubles avoids integer overflow on wide ranges. With registers 0..10000 and
    // values 0..10, raw 2500 gives 2.5.
    const double span = static_cast<double>(m_registerMax) - static_cast<double>(m_registerMin);
    return m_valueMin +
           (static_cast<double>(raw) - static_cast<double>(m_registerMin)) / span * (m_valueMax - m_valueMin);
}
