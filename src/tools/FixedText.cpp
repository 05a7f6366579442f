/*
 * Formats a double with std::to_chars, giving "OVFL" when the text does not fit.
 */
#include "tools/FixedText.h"

#include <charconv>

std::string FixedText(double value, int decimals)
{
    // The largest double has 309 digits before the point, so a sign, the point and 89 decimals
    // still fit.
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    if (res.ec != std::errc())
        return "OVFL";
    return std::string(buf, res.ptr);
}
