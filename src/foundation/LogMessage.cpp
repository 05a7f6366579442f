/*
 * Turns a printf-style message into a time-stamped line and hands it to the installed sink.
 * LogMessageV does the work for the variadic functions: it asks the filter and the sink first, and
 * then takes the time, formats the text and emits the line. The formatting helpers are pure
 * arithmetic on the time they are given.
 */
#include "foundation/LogMessage.h"

#include "foundation/Clock.h"
#include "foundation/FormatString.h"
#include "foundation/LogFilter.h"
#include "foundation/LogSink.h"

#include <cstdio>
#include <ctime>

std::string FormatTimeOfDay(int64_t seconds)
{
    int64_t s = seconds % 86400;
    // The remainder takes the sign of the dividend, so a time before the epoch gets a day added:
    // -1 becomes 86399, shown as 23:59:59.
    if (s < 0)
        s += 86400;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02ld:%02ld:%02ld", static_cast<long>(s / 3600), static_cast<long>((s / 60) % 60),
                  static_cast<long>(s % 60));
    return buf;
}

std::string FormatLogLine(int64_t localMillis, const std::string& text)
{
    int64_t seconds = localMillis / 1000;
    int64_t millis = localMillis % 1000;
    // Borrows a second to keep the fraction in 0..999: -1 ms becomes second -1 and 999 ms.
    if (millis < 0) {
        millis += 1000;
        --seconds;
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s.%03ld ", FormatTimeOfDay(seconds).c_str(), static_cast<long>(millis));
    return buf + text;
}

int64_t LocalTimeMillis()
{
    const int64_t wall = Clock::WallMicros();
    const time_t secs = static_cast<time_t>(wall / 1000000);
    struct tm local {};
    localtime_r(&secs, &local);
    // tm_gmtoff is in seconds east of UTC, daylight saving included: 3600 at UTC+1, which adds
    // 3600000 ms.
    return wall / 1000 + static_cast<int64_t>(local.tm_gmtoff) * 1000;
}

void LogMessageV(int code, const char* format, va_list args)
{
    if (!LogFilter::Pass(code) || !LogSink::Wanted())
        return;
    const int64_t now = LocalTimeMillis();
    // Formatting stops past the longest line the sink keeps; the sink cuts and marks it.
    std::string text;
    if (FormatStringV(text, format, args, LogSink::MaxLineBytes + 1))
        LogSink::Emit(FormatLogLine(now, text));
}

void LogMessageOut(int code, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    LogMessageV(code, format, args);
    va_end(args);
}

#if !(defined(__GNUC__) && !defined(__clang__))
void LogMessage(int code, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    LogMessageV(code, format, args);
    va_end(args);
}
#endif
