#include "foundation/InterthreadSignal.h"

#include <climits>

void InterthreadSignal::Signal()
{
    if (waiters_ > 0) {
        tokens_ = 1;
        cv_.notify_one();
    }
}

void InterthreadSignal::Wait()
{
    WaitImpl(INT64_MAX);
}

bool InterthreadSignal::WaitUntil(int64_t deadlineMicros)
{
    if (deadlineMicros <= clock_.NowMicros())
        return false;
    return WaitImpl(deadlineMicros);
}

bool InterthreadSignal::WaitImpl(int64_t deadlineMicros)
{
    std::unique_lock<std::mutex> lk(Mutex(), std::adopt_lock);
    ++waiters_;
    // One wait: a signal, the deadline, a clock change or a spurious wake-up
    // all return, and the caller re-tests its condition.
    if (tokens_ == 0)
        clock_.WaitUntil(lk, cv_, deadlineMicros);
    const bool signalled = tokens_ > 0;
    if (signalled)
        --tokens_;
    --waiters_;
    lk.release();  // the caller still holds the lock
    return signalled;
}
