#pragma once

#include <cstdint>
#include <optional>
#include <string>

class Clock;

// The remaining time of a long operation at a constant rate: time per unit so
// far times the units still to go, from the monotonic clock.
class ProgressEstimate {
public:
    explicit ProgressEstimate(Clock& clock);

    void SetRange(int64_t range) { m_range = range; }
    int64_t GetRange() const { return m_range; }

    // The new "HH:MM:SS" text when a further whole second has passed since
    // the last one, else nothing. Without progress yet (value 0 or less) the
    // remaining time is unknown: "--:--:--".
    std::optional<std::string> Update(int64_t value);

    // Hours (at least two digits), minutes and seconds of a span.
    static std::string FormatSpan(int64_t millis);

private:
    Clock& m_clock;
    int64_t m_startNanos;
    int64_t m_range = 0;
    int64_t m_lastSeconds = 0;
};
