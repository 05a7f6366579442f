#pragma once

#include "foundation/Clock.h"

#include <atomic>

// Virtual time: a sleep or wait ends at once by moving the time on to its
// deadline, so work paced by the clock runs as fast as the processor allows.
class VirtualClock final : public Clock {
public:
    int64_t NowNanos() const override { return m_nowMicros.load() * 1000; }
    bool WaitUntil(std::unique_lock<std::mutex>&, std::condition_variable&, int64_t deadlineMicros) override
    {
        SleepUntil(deadlineMicros);
        return false;
    }
    void SleepUntil(int64_t deadlineMicros) override
    {
        int64_t n = m_nowMicros.load();
        while (deadlineMicros > n && !m_nowMicros.compare_exchange_weak(n, deadlineMicros)) {}
    }
    bool IsVirtual() const override { return true; }

private:
    std::atomic<int64_t> m_nowMicros{0};
};
