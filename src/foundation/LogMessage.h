#pragma once

#include "foundation/LogFilter.h"
#include "foundation/LogSink.h"

#include <cstdarg>
#include <cstdint>
#include <string>

// A log code: bits 0..3 the priority (LogPriority), the other bits categories
// (LogCategory); codes combine them with '|'.
using LogCategory = int;
inline constexpr LogCategory LogUserActions = 0x10;
inline constexpr LogCategory LogTraceBuffer = 0x20;
inline constexpr LogCategory LogPositionData = 0x40;
inline constexpr LogCategory LogInOutput = 0x80;
inline constexpr LogCategory Log3DGraphics = 0x100;
inline constexpr LogCategory LogNetworkDriver = 0x200;
inline constexpr LogCategory LogImportFilter = 0x400;
inline constexpr LogCategory LogTrajectory = 0x800;
inline constexpr LogCategory LogOffsets = 0x1000;
inline constexpr LogCategory LogModbus = 0x2000;
inline constexpr LogCategory LogAlways = 0x8000; // passes whatever the filter

using LogPriority = int;
inline constexpr LogPriority LogError = 1;
inline constexpr LogPriority LogWarning = 2;
inline constexpr LogPriority LogMessageLevel = 3;
inline constexpr LogPriority LogVerbose = 4;
inline constexpr LogPriority LogTrace = 5;
inline constexpr LogPriority LogDebug = 6;

// Writes "HH:MM:SS.mmm <text>" to the log when LogFilter::Pass(code).
// Ready-made texts (file names, program lines) go through "%s".
void LogMessageV(int code, const char* format, va_list args) __attribute__((format(printf, 2, 0)));
// LogMessage past the check that its code is logged at all.
void LogMessageOut(int code, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Whether a message of this code reaches a sink that keeps it.
inline bool LogWanted(int code)
{
    return LogFilter::Pass(code) && LogSink::Wanted();
}

#if defined(__GNUC__) && !defined(__clang__)
// Inline, so that a message nobody keeps costs its check alone; its arguments
// are evaluated all the same.
[[gnu::always_inline, gnu::format(printf, 2, 3)]] inline void LogMessage(int code, const char* format, ...)
{
    if (LogWanted(code))
        LogMessageOut(code, format, __builtin_va_arg_pack());
}
#else
void LogMessage(int code, const char* format, ...) __attribute__((format(printf, 2, 3)));
#endif

// "%02ld:%02ld:%02ld" of the seconds of the day.
std::string FormatTimeOfDay(int64_t seconds);
// The log line for a local time in milliseconds since the epoch and a text:
// "HH:MM:SS.mmm text".
std::string FormatLogLine(int64_t localMillis, const std::string& text);
// The current local time in milliseconds since the epoch (local time zone).
int64_t LocalTimeMillis();
