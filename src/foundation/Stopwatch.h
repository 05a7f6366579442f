#pragma once

#include "foundation/Clock.h"

#include <cstdint>

// Measures an interval on the monotonic clock.
class Stopwatch {
public:
    explicit Stopwatch(Clock& clock = Clock::System()) : m_clock(&clock) {}

    void Start();
    void Stop();
    // Start to Stop, or to now while running.
    double ElapsedMicroseconds();
    double ElapsedMilliseconds() { return 0.001 * ElapsedMicroseconds(); }
    bool IsStopped() const { return m_stopped != 0; }

private:
    Clock* m_clock;
    int m_stopped = 0;
    int64_t m_startNanos = 0;
    int64_t m_stopNanos = 0;
};
