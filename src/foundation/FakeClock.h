#pragma once

#include "foundation/Clock.h"

#include <functional>
#include <vector>

// Clock for tests: time only moves when the test advances it, and advancing
// wakes every thread waiting on the clock, so tests never sleep for real.
class FakeClock final : public Clock {
public:
    explicit FakeClock(int64_t startMicros = 1000000);

    int64_t NowNanos() const override;
    bool WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, int64_t deadlineMicros) override;
    void SleepUntil(int64_t deadlineMicros) override;

    // Moves the time forward (or backward for negative values) and wakes all
    // waiters. Must not be called while holding a mutex a waiter uses.
    void AdvanceMicros(int64_t micros);
    void SetMicros(int64_t micros);

    // Number of threads now blocked in WaitUntil or SleepUntil.
    int Waiters() const;
    // Blocks until at least n threads wait on this clock with a deadline at
    // or below maxDeadlineMicros (any deadline by default). Lets a test know
    // a thread has gone to sleep without sleeping itself.
    void AwaitWaiters(int n, int64_t maxDeadlineMicros = INT64_MAX) const;
    // Earliest deadline of the current waiters, INT64_MAX when none.
    int64_t EarliestDeadline() const;
    // Moves the time to the earliest deadline a thread waits for, again and
    // again, until done() holds; a waiter sees every step it asked for.
    void RunUntil(const std::function<bool()>& done);
    // From now on every wait and sleep reaches its deadline at once, the time
    // moving on to it: for the end of a test, when nobody moves the time any
    // more but threads still wait on it.
    void RunFree();

private:
    struct Waiter {
        std::mutex* mutex;
        std::condition_variable* cv;
        int64_t deadline;
    };

    void WakeAll();
    // With m_ held: the time moves on to the deadline if it is later.
    void ReachLocked(int64_t deadlineMicros);

    mutable std::mutex m_;
    mutable std::condition_variable m_changed; // waiters list or time changed
    int64_t m_nowNanos;
    std::vector<Waiter*> m_waiters;
    int m_sleepers = 0;
    bool m_free = false;
    std::vector<int64_t> m_sleeperDeadlines;
};
