#pragma once

#include "foundation/Clock.h"

#include <cstdint>

// Real time running `factor` times faster, from the system clock's present
// on: work paced by it keeps its order and its waits, only shorter.
class SpedUpClock final : public Clock {
public:
    explicit SpedUpClock(int64_t factor) : m_factor(factor), m_startMicros(Clock::System().NowMicros()) {}

    int64_t NowNanos() const override
    {
        const int64_t real = Clock::System().NowNanos();
        return real + (real - m_startMicros * 1000) * (m_factor - 1);
    }
    bool WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, int64_t deadlineMicros) override
    {
        return Clock::System().WaitUntil(lock, cv, RealMicros(deadlineMicros));
    }
    void SleepUntil(int64_t deadlineMicros) override { Clock::System().SleepUntil(RealMicros(deadlineMicros)); }

private:
    // The system clock's time at which this one reaches micros (rounded up).
    int64_t RealMicros(int64_t micros) const
    {
        return (micros + (m_factor - 1) * m_startMicros + m_factor - 1) / m_factor;
    }

    int64_t m_factor;
    int64_t m_startMicros;
};
