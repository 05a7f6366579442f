/*
 * Blocks the caller until a polled condition turns false, a deadline passes or another thread
 * calls Stop, which stays in force for later waits.
 */
#include "handwheel/JogOffWait.h"

#include "foundation/Clock.h"

#include <algorithm>

void JogOffWait::Wait(const std::function<bool()>& jogOn)
{
    const int64_t deadline = m_clock.NowMicros() + kMaxMicros;
    std::unique_lock<std::mutex> lock(m_mutex);
    // The end of the jog wakes nobody, so it is polled.
    while (!m_stopping && jogOn()) {
        const int64_t now = m_clock.NowMicros();
        if (now >= deadline)
            return;
        m_clock.WaitUntil(lock, m_changed, std::min(deadline, now + kPollMicros));
    }
}

void JogOffWait::Stop()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stopping = true;
    m_changed.notify_all();
}
