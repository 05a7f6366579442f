#pragma once

#include <atomic>
#include <cstdint>

class Clock;

// The millisecond stopwatch #999, shared by every view of the variables: it
// reads the clock's milliseconds minus a base that setting it moves. The
// application context owns one on its clock.
class MillisecondStopwatch {
public:
    explicit MillisecondStopwatch(Clock& clock);
    MillisecondStopwatch(const MillisecondStopwatch&) = delete;
    MillisecondStopwatch& operator=(const MillisecondStopwatch&) = delete;

    double Get() const;
    // A value that is not finite or too large for a millisecond count sets 0.
    void Set(double ms);

private:
    std::int64_t NowMs() const;

    Clock& m_clock;
    std::atomic<std::int64_t> m_baseMs{0};
};

// The stopwatch of the application context that lives now, or a default one
// on the system clock in a program without one.
MillisecondStopwatch& TheStopwatch();
// Set by the application context for its lifetime (null: the default one).
void UseStopwatch(MillisecondStopwatch* stopwatch);
