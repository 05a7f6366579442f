/*
 * Extrapolates the remaining time from the elapsed time and the progress value, giving a text at
 * most once per elapsed second. The range must be set before Update, since it starts at 0.
 */
#include "widgets/ProgressEstimate.h"

#include "foundation/Clock.h"

#include <cstdio>

ProgressEstimate::ProgressEstimate(Clock& clock) : m_clock(clock), m_startNanos(clock.NowNanos())
{}

std::optional<std::string> ProgressEstimate::Update(int64_t value)
{
    const int64_t elapsed = (m_clock.NowNanos() - m_startNanos) / 1000000;
    const int64_t seconds = elapsed / 1000;
    if (seconds <= m_lastSeconds)
        return std::nullopt;
    m_lastSeconds = seconds;
    if (value <= 0)
        return std::string("--:--:--");
    // Range 100, value 25 and 10000 ms elapsed give 40000 - 10000 = 30000 ms. A value past the
    // range would go negative and counts as 0.
    int64_t remaining = m_range * elapsed / value - elapsed;
    if (remaining < 0)
        remaining = 0;
    return FormatSpan(remaining);
}

std::string ProgressEstimate::FormatSpan(int64_t millis)
{
    const int64_t total = millis / 1000;
    char text[48];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", static_cast<long long>(total / 3600),
                  static_cast<long long>(total / 60 % 60), static_cast<long long>(total % 60));
    return text;
}
