/*
 * Makes the pieces of fixed-width display lines: formats numbers and writes text over a line
 * without changing its length.
 */
#include "handwheel/RemoteDisplayText.h"

#include <cstdio>

namespace RemoteDisplayText {

void Put(std::string& line, size_t column, const std::string& text)
{
    for (size_t i = 0; i < text.size() && column + i < line.size(); ++i)
        line[column + i] = text[i];
}

std::string Format(const char* format, double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

std::string WorkOffset(int index)
{
    // Index 0 gives 53, so 1 is G54, 7 is G5X (60) and 8 is G92 (61).
    const int g = index + 53;
    return g == 60 ? "G5X" : g == 61 ? "G92" : g > 61 ? "G??" : Format("G%.0f", g);
}

} // namespace RemoteDisplayText
