/*
 * Begin starts a clock that Tick measures against the patience time, then against the grace time
 * once StopChosen has restarted it; after AskStop, Tick only returns Wait until StopChosen or
 * KeepWaiting is called.
 */
#include "mainwindow/CloseWait.h"

void CloseWait::Begin(int64_t nowMicros)
{
    m_since = nowMicros;
    m_active = true;
    m_asking = false;
    m_stopped = false;
}

CloseWait::Action CloseWait::Tick(int64_t nowMicros, bool busy)
{
    if (!m_active || m_asking)
        return Action::Wait;
    // An idle machine ends the wait at once, whichever time limit is running.
    if (!busy) {
        m_active = false;
        return Action::Proceed;
    }
    if (m_stopped) {
        if (nowMicros - m_since < m_grace)
            return Action::Wait;
        m_active = false;
        return Action::ForceProceed;
    }
    if (nowMicros - m_since < m_patience)
        return Action::Wait;
    m_asking = true;
    return Action::AskStop;
}

void CloseWait::StopChosen(int64_t nowMicros)
{
    m_asking = false;
    m_stopped = true;
    m_since = nowMicros;
}

void CloseWait::KeepWaiting(int64_t nowMicros)
{
    m_asking = false;
    m_since = nowMicros;
}
