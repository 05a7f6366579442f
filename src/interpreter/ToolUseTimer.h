#pragma once

#include <cstdint>
#include <mutex>

class Clock;

// The spindle's tool use time (#929), shared by every machine state: the
// minutes kept so far plus, while it runs, the whole seconds since Start.
// The application context owns one on its clock.
class ToolUseTimer {
public:
    explicit ToolUseTimer(Clock& clock);
    ToolUseTimer(const ToolUseTimer&) = delete;
    ToolUseTimer& operator=(const ToolUseTimer&) = delete;

    void Start();
    // Keeps `minutes` and stops counting.
    void Stop(double minutes);
    // The kept minutes, plus the running time when `accounting`.
    double Minutes(bool accounting) const;
    void SetMinutes(double minutes);

private:
    Clock& m_clock;
    mutable std::mutex m_lock;
    double m_minutes = 0.0;
    bool m_running = false;
    int64_t m_startMicros = 0;
};

// The timer of the application context that lives now, or a default one on
// the system clock in a program without one.
ToolUseTimer& TheToolUseTimer();
// Set by the application context for its lifetime (null: the default timer).
void UseToolUseTimer(ToolUseTimer* timer);
