#pragma once

#include "foundation/Clock.h"
#include "foundation/FakeClock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

// The real clock, except between Freeze() and Thaw(): a FakeClock then,
// starting where the time stood. A link test reaches the module emulator in
// real time and times the link's own schedule on the fake clock, or adds up
// the sleeps the schedule asks for, which the machine's load cannot stretch. The time never goes back: after Thaw() it
// runs on from where the fake clock left it. A thread that the change finds
// waiting wakes at its deadline or its signal and waits on the new time after.
class FreezableClock final : public Clock {
public:
    int64_t NowNanos() const override
    {
        return m_frozen ? m_fake.NowNanos() : System().NowNanos() + m_offsetMicros * 1000;
    }

    bool WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, int64_t deadlineMicros) override
    {
        if (m_frozen)
            return m_fake.WaitUntil(lock, cv, deadlineMicros);
        return System().WaitUntil(lock, cv, Real(deadlineMicros));
    }

    void SleepUntil(int64_t deadlineMicros) override
    {
        if (std::this_thread::get_id() == m_tallied)
            m_slept += std::max<int64_t>(0, deadlineMicros - NowMicros());
        if (m_frozen)
            m_fake.SleepUntil(deadlineMicros);
        else
            System().SleepUntil(Real(deadlineMicros));
    }

    // From now on adds up the time this thread asks to sleep: the time a
    // piece of work waits by its own schedule, without what the machine's
    // load adds to each sleep.
    void TallySleeps()
    {
        m_slept = 0;
        m_tallied = std::this_thread::get_id();
    }
    int64_t SleptMicros() const { return m_slept; }

    void Freeze()
    {
        m_fake.SetMicros(NowMicros());
        m_frozen = true;
    }

    // Only while no thread sleeps on the fake clock (its waiters are woken).
    void Thaw()
    {
        m_offsetMicros = m_fake.NowMicros() - System().NowMicros();
        m_frozen = false;
        m_fake.AdvanceMicros(0);
    }

    // While frozen: true once a thread waits for a deadline at or before
    // maxDeadlineMicros; false when none does after a minute (a broken run).
    bool AwaitDeadline(int64_t maxDeadlineMicros) const
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (m_fake.EarliestDeadline() > maxDeadlineMicros) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::yield();
        }
        return true;
    }

    // While frozen: moves the time to the deadline each waiter asks for, one
    // after the other, until done() holds; false when it still does not after
    // a minute of real time (a broken run).
    bool RunUntil(const std::function<bool()>& done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            const int64_t next = m_fake.EarliestDeadline();
            const int64_t now = m_fake.NowMicros();
            if (next != INT64_MAX && next > now)
                m_fake.AdvanceMicros(next - now);
            std::this_thread::yield();
        }
        return true;
    }

private:
    int64_t Real(int64_t deadlineMicros) const
    {
        return deadlineMicros > INT64_MAX / 2 ? deadlineMicros : deadlineMicros - m_offsetMicros;
    }

    std::atomic<std::thread::id> m_tallied{};
    std::atomic<int64_t> m_slept{0};
    std::atomic<bool> m_frozen{false};
    std::atomic<int64_t> m_offsetMicros{0};
    FakeClock m_fake;
};
