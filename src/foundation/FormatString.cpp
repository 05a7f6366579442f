/*
 * Formats printf-style text into a std::string, measuring it with a first pass through a stack
 * buffer.
 */
#include "foundation/FormatString.h"

#include <algorithm>
#include <cstdio>

bool FormatStringV(std::string& text, const char* format, va_list args, std::size_t maxBytes)
{
    // Most texts fit on the stack; only longer ones are formatted a second time.
    char small[512];
    va_list copy;
    // vsnprintf uses up the va_list it is given, so the first pass takes a copy and args stays
    // fresh for the second.
    va_copy(copy, args);
    const int n = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    text.clear();
    if (n < 0)
        return false;
    const std::size_t length = std::min(static_cast<std::size_t>(n), maxBytes);
    if (static_cast<std::size_t>(n) < sizeof small) {
        text.assign(small, length);
    } else {
        text.resize(length);
        // With n = 600 and maxBytes = 550, size 551 lets 550 characters plus the terminator
        // through.
        std::vsnprintf(text.data(), length + 1, format, args);
    }
    return true;
}

std::string FormatString(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text;
    FormatStringV(text, format, args);
    va_end(args);
    return text;
}
