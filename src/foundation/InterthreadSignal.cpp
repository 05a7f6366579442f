#include "foundation/InterthreadSignal.h"

#include <climits>

void InterthreadSignal::Signal()
{
    if (m_waiters > 0) {
        m_tokens = 1;
        m_cv.notify_one();
    }
}

void InterthreadSignal::Wait()
{
    WaitImpl(INT64_MAX);
}

bool InterthreadSignal::WaitUntil(int64_t deadlineMicros)
{
    if (deadlineMicros <= m_clock.NowMicros())
        return false;
    return WaitImpl(deadlineMicros);
}

bool InterthreadSignal::WaitImpl(int64_t deadlineMicros)
{
    std::unique_lock<std::mutex> lk(Mutex(), std::adopt_lock);
    ++m_waiters;
    // One wait: a signal, the deadline, a clock change or a spurious wake-up
    // all return, and the caller re-tests its condition.
    if (m_tokens == 0)
        m_clock.WaitUntil(lk, m_cv, deadlineMicros);
    const bool signalled = m_tokens > 0;
    if (signalled)
        --m_tokens;
    --m_waiters;
    lk.release(); // the caller still holds the lock
    return signalled;
}
