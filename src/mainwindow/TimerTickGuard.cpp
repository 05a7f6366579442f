/*
 * True on every second call unless a reset comes between.
 */
#include "mainwindow/TimerTickGuard.h"

bool TimerTickGuard::IdleWakeDue()
{
    if (++m_idleTicks < 2)
        return false;
    m_idleTicks = 0;
    return true;
}
