#pragma once

#include "foundation/Clock.h"

#include <cstdint>

// Measures an interval on the monotonic clock.
class Stopwatch {
public:
    explicit Stopwatch(Clock& clock = Clock::System()) : clock_(&clock) {}

    void Start();
    void Stop();
    // Start to Stop, or to now while running.
    double ElapsedMicroseconds();
    double ElapsedMilliseconds() { return 0.001 * ElapsedMicroseconds(); }
    bool IsStopped() const { return stopped != 0; }

private:
    Clock* clock_;
    int stopped = 0;
    int64_t startNanos = 0;
    int64_t stopNanos = 0;
};
