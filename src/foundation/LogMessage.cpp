#include "foundation/LogMessage.h"

#include "foundation/Clock.h"
#include "foundation/LogFilter.h"
#include "foundation/LogSink.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

std::string FormatTimeOfDay(int64_t seconds)
{
    int64_t s = seconds % 86400;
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
    return wall / 1000 + static_cast<int64_t>(local.tm_gmtoff) * 1000;
}

void LogMessageV(int code, const char* format, va_list args)
{
    if (!LogFilter::Pass(code))
        return;
    const int64_t now = LocalTimeMillis();
    char small[512];
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (n < 0)
        return;
    if (static_cast<size_t>(n) < sizeof small) {
        LogSink::Emit(FormatLogLine(now, small));
        return;
    }
    // Formatting stops past the longest line the sink keeps; the sink cuts and marks it.
    std::vector<char> big(std::min(static_cast<size_t>(n), LogSink::MaxLineBytes + 1) + 1);
    std::vsnprintf(big.data(), big.size(), format, args);
    LogSink::Emit(FormatLogLine(now, big.data()));
}

void LogMessage(int code, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    LogMessageV(code, format, args);
    va_end(args);
}
