/*
 * Counts milliseconds from a movable base, so setting a value shifts the base and the reading runs
 * on from there.
 */
#include "parameters/Stopwatch.h"

#include "foundation/Clock.h"

#include <cmath>

namespace {

std::atomic<Stopwatch*> g_stopwatch{nullptr};

} // namespace

Stopwatch& TheStopwatch()
{
    if (Stopwatch* stopwatch = g_stopwatch.load(std::memory_order_acquire))
        return *stopwatch;
    static Stopwatch& fallback = *new Stopwatch(Clock::System());
    return fallback;
}

void UseStopwatch(Stopwatch* stopwatch)
{
    g_stopwatch.store(stopwatch, std::memory_order_release);
}

Stopwatch::Stopwatch(Clock& clock) : m_clock(clock)
{}

std::int64_t Stopwatch::NowMs() const
{
    return m_clock.NowNanos() / 1000000;
}

double Stopwatch::Get() const
{
    return static_cast<double>(NowMs() - m_baseMs.load());
}

void Stopwatch::Set(double ms)
{
    // NaN, infinities and magnitudes from 9.0e15 up become 0; fractions are cut.
    const std::int64_t v = std::isfinite(ms) && std::fabs(ms) < 9.0e15 ? static_cast<std::int64_t>(ms) : 0;
    // With the clock at 10000, setting 1500 stores 8500; 500 ms later the reading is 2000.
    m_baseMs.store(NowMs() - v);
}
