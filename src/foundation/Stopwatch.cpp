/*
 * Reads the clock in nanoseconds; while running, each elapsed query refreshes the stop reading, so
 * 2500 ns returns 2.5.
 */
#include "foundation/Stopwatch.h"

void Stopwatch::Start()
{
    m_stopped = 0;
    m_startNanos = m_clock->NowNanos();
}

void Stopwatch::Stop()
{
    m_stopped = 1;
    m_stopNanos = m_clock->NowNanos();
}

double Stopwatch::ElapsedMicroseconds()
{
    if (!m_stopped)
        m_stopNanos = m_clock->NowNanos();
    return static_cast<double>(m_stopNanos - m_startNanos) / 1000.0;
}
