/*
 * Counts consecutive ticks without change and derives the timer interval from that count.
 */
#include "mainwindow/MainTickPace.h"

int MainTickPace::AfterTick(bool live, bool changed)
{
    if (live || changed)
        m_unchangedTicks = 0;
    else if (m_unchangedTicks < QuietTicks)
        ++m_unchangedTicks;
    // The count stops at QuietTicks, so it cannot overflow; the 50th unchanged tick in a row
    // returns 250 ms.
    m_quiet = m_unchangedTicks >= QuietTicks;
    return Interval();
}

int MainTickPace::Wake()
{
    m_unchangedTicks = 0;
    m_quiet = false;
    return FastMs;
}
