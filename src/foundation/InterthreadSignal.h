#pragma once

#include "foundation/Clock.h"
#include "foundation/CriticalSection.h"

#include <condition_variable>
#include <cstdint>

// A lock with a wake-up signal; every operation is called with the lock held
// (Enter). A Signal given while nobody waits is lost; waiters re-test their
// condition after every return.
class InterthreadSignal : public CriticalSection {
public:
    explicit InterthreadSignal(Clock& clock = Clock::System()) : m_clock(clock) {}

    // Wakes one waiter, if there is one.
    void Signal();
    // Releases the lock while waiting for a Signal, without limit. May also
    // return on a spurious wake-up or a change of the clock.
    void Wait();
    // As Wait, but gives up when the clock reaches deadlineMicros (on the
    // clock's scale). Returns at once, keeping the lock, when the deadline
    // has passed. True when woken by a Signal.
    bool WaitUntil(int64_t deadlineMicros);

    int Waiters() const { return m_waiters; }
    Clock& GetClock() const { return m_clock; }

private:
    bool WaitImpl(int64_t deadlineMicros);

    Clock& m_clock;
    std::condition_variable m_cv;
    int m_waiters = 0;
    int m_tokens = 0; // 0 or 1, like a semaphore of maximum count 1
};
