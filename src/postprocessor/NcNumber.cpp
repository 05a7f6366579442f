#include "postprocessor/NcNumber.h"

#include <charconv>
#include <cmath>

namespace NcNumber {

std::string Fixed(double value, int decimals)
{
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    std::string s(buf, r.ptr);
    if (!s.empty() && s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos)
        s.erase(0, 1);
    return s;
}

std::string Fixed4(double value)
{
    return Fixed(value, 4);
}

std::string Feed(double value)
{
    if (!std::isfinite(value))
        return "0";
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 6);
    double rounded = 0;
    std::from_chars(buf, r.ptr, rounded);
    // The shortest fixed text that reads back as the rounded value.
    r = std::to_chars(buf, buf + sizeof buf, rounded, std::chars_format::fixed);
    std::string s(buf, r.ptr);
    if (s == "-0")
        s = "0";
    return s;
}

std::string CleanComment(const std::string& text)
{
    std::string s = text;
    for (char& c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '(')
            c = '[';
        else if (c == ')')
            c = ']';
        else if (u < 0x20 || u == 0x7f)
            c = ' ';
    }
    return s;
}

} // namespace NcNumber
