#include "foundation/FakeClock.h"

#include <algorithm>
#include <cstdint>
#include <thread>

FakeClock::FakeClock(int64_t startMicros) : m_nowNanos(startMicros * 1000)
{}

int64_t FakeClock::NowNanos() const
{
    std::lock_guard<std::mutex> g(m_);
    return m_nowNanos;
}

bool FakeClock::WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, int64_t deadlineMicros)
{
    Waiter self{lock.mutex(), &cv, deadlineMicros};
    {
        std::lock_guard<std::mutex> g(m_);
        if (m_free)
            ReachLocked(deadlineMicros);
        if (m_nowNanos / 1000 >= deadlineMicros)
            return false;
        m_waiters.push_back(&self);
        m_changed.notify_all();
    }
    // Between registering and waiting the caller still holds its lock, so an
    // AdvanceMicros in that window keeps retrying until the wait has begun.
    cv.wait(lock);
    std::lock_guard<std::mutex> g(m_);
    auto it = std::find(m_waiters.begin(), m_waiters.end(), &self);
    if (it != m_waiters.end())
        m_waiters.erase(it);
    m_changed.notify_all();
    return m_nowNanos / 1000 < deadlineMicros;
}

void FakeClock::SleepUntil(int64_t deadlineMicros)
{
    std::unique_lock<std::mutex> g(m_);
    if (m_free)
        ReachLocked(deadlineMicros);
    if (m_nowNanos / 1000 >= deadlineMicros)
        return;
    ++m_sleepers;
    m_sleeperDeadlines.push_back(deadlineMicros);
    m_changed.notify_all();
    m_changed.wait(g, [&] {
        if (m_free)
            ReachLocked(deadlineMicros);
        return m_nowNanos / 1000 >= deadlineMicros;
    });
    --m_sleepers;
    m_sleeperDeadlines.erase(std::find(m_sleeperDeadlines.begin(), m_sleeperDeadlines.end(), deadlineMicros));
    m_changed.notify_all();
}

void FakeClock::AdvanceMicros(int64_t micros)
{
    {
        std::lock_guard<std::mutex> g(m_);
        m_nowNanos += micros * 1000;
        m_changed.notify_all();
    }
    WakeAll();
}

void FakeClock::SetMicros(int64_t micros)
{
    {
        std::lock_guard<std::mutex> g(m_);
        m_nowNanos = micros * 1000;
        m_changed.notify_all();
    }
    WakeAll();
}

void FakeClock::RunFree()
{
    {
        std::lock_guard<std::mutex> g(m_);
        m_free = true;
        m_changed.notify_all();
    }
    WakeAll();
}

void FakeClock::ReachLocked(int64_t deadlineMicros)
{
    // A wait without a deadline still ends only when it is notified.
    if (deadlineMicros >= INT64_MAX / 1000)
        return;
    m_nowNanos = std::max(m_nowNanos, deadlineMicros * 1000);
}

void FakeClock::WakeAll()
{
    // Notify every waiter while holding its own mutex, so the wake-up cannot
    // fall between its registration and its wait. A waiter's entry stays
    // valid while m_ is held, because it deregisters under m_.
    for (;;) {
        bool pending = false;
        {
            std::lock_guard<std::mutex> g(m_);
            for (auto it = m_waiters.begin(); it != m_waiters.end();) {
                Waiter* w = *it;
                if (w->mutex->try_lock()) {
                    w->cv->notify_all();
                    w->mutex->unlock();
                    it = m_waiters.erase(it);
                } else {
                    pending = true;
                    ++it;
                }
            }
            if (pending == false)
                return;
        }
        std::this_thread::yield();
    }
}

int FakeClock::Waiters() const
{
    std::lock_guard<std::mutex> g(m_);
    return static_cast<int>(m_waiters.size()) + m_sleepers;
}

void FakeClock::AwaitWaiters(int n, int64_t maxDeadlineMicros) const
{
    std::unique_lock<std::mutex> g(m_);
    m_changed.wait(g, [&] {
        int count = 0;
        for (const Waiter* w : m_waiters)
            count += w->deadline <= maxDeadlineMicros;
        for (int64_t d : m_sleeperDeadlines)
            count += d <= maxDeadlineMicros;
        return count >= n;
    });
}

int64_t FakeClock::EarliestDeadline() const
{
    std::lock_guard<std::mutex> g(m_);
    int64_t best = INT64_MAX;
    for (const Waiter* w : m_waiters)
        best = std::min(best, w->deadline);
    for (int64_t d : m_sleeperDeadlines)
        best = std::min(best, d);
    return best;
}

void FakeClock::RunUntil(const std::function<bool()>& done)
{
    while (!done()) {
        // A deadline at or before now belongs to a waiter already woken.
        const int64_t d = EarliestDeadline();
        const int64_t now = NowMicros();
        if (d != INT64_MAX && d > now)
            AdvanceMicros(d - now);
        std::this_thread::yield();
    }
}
