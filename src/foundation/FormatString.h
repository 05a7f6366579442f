#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>

// printf into a string as long as the result needs; nothing is cut.
// A format that vsnprintf refuses gives an empty string.
std::string FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same into `text`, keeping at most the first maxBytes bytes; false (and
// `text` empty) when vsnprintf refuses the format.
bool FormatStringV(std::string& text, const char* format, va_list args, std::size_t maxBytes = std::string::npos)
    __attribute__((format(printf, 2, 0)));
