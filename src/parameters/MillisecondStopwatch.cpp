/*
 * Measures milliseconds as the distance from a movable base, so setting a value shifts the base
 * and leaves the clock alone.
 */
#include "parameters/MillisecondStopwatch.h"

#include "foundation/Clock.h"

#include <cmath>

namespace {

std::atomic<MillisecondStopwatch*> g_stopwatch{nullptr};

} // namespace

MillisecondStopwatch& TheStopwatch()
{
    if (MillisecondStopwatch* stopwatch = g_stopwatch.load(std::memory_order_acquire))
        return *stopwatch;
    // Allocated once and never deleted, so it stays usable during program shutdown.
    static MillisecondStopwatch& fallback = *new MillisecondStopwatch(Clock::System());
    return fallback;
}

void UseStopwatch(MillisecondStopwatch* stopwatch)
{
    g_stopwatch.store(stopwatch, std::memory_order_release);
}

MillisecondStopwatch::MillisecondStopwatch(Clock& clock) : m_clock(clock)
{}

std::int64_t MillisecondStopwatch::NowMs() const
{
    return m_clock.NowNanos() / 1000000;
}

double MillisecondStopwatch::Get() const
{
    return static_cast<double>(NowMs() - m_baseMs.load());
}

void MillisecondStopwatch::Set(double ms)
{
    // NaN, infinity and huge values, which could overflow the conversion, count as 0.
    const std::int64_t v = std::isfinite(ms) && std::fabs(ms) < 9.0e15 ? static_cast<std::int64_t>(ms) : 0;
    m_baseMs.store(NowMs() - v);
}
