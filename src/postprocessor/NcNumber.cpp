#include "postprocessor/NcNumber.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <string_view>

namespace NcNumber {

namespace {

constexpr uint64_t PowersOfTen[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};

// The value times 10^decimals rounded to a whole number, exactly as the
// library's fixed text rounds (to even on a tie); false when it does not fit
// 64 bits or decimals is out of the table, which the library then handles.
bool ScaledExactly(double value, int decimals, uint64_t& scaled)
{
    if (decimals < 0 || decimals >= static_cast<int>(std::size(PowersOfTen)) || !std::isfinite(value))
        return false;
    const auto bits = std::bit_cast<uint64_t>(value);
    const int biased = static_cast<int>((bits >> 52) & 0x7ff);
    uint64_t mantissa = bits & ((uint64_t{1} << 52) - 1);
    int exponent = -1074;
    if (biased != 0) {
        mantissa |= uint64_t{1} << 52;
        exponent = biased - 1075;
    }
    // |value| * 10^decimals = product * 2^exponent, product below 2^83.
    __extension__ using Wide = unsigned __int128;
    const Wide product = Wide{mantissa} * PowersOfTen[decimals];
    if (exponent >= 0) {
        if (exponent >= 64 || (product >> (64 - exponent)) != 0)
            return false;
        scaled = static_cast<uint64_t>(product << exponent);
        return true;
    }
    const int shift = -exponent;
    if (shift >= 100) { // below 2^-17 of a unit of the last decimal
        scaled = 0;
        return true;
    }
    Wide whole = product >> shift;
    const Wide rest = product - (whole << shift);
    const Wide half = Wide{1} << (shift - 1);
    if (rest > half || (rest == half && (whole & 1) != 0))
        ++whole;
    if ((whole >> 64) != 0)
        return false;
    scaled = static_cast<uint64_t>(whole);
    return true;
}

} // namespace

void AppendFixed(std::string& out, double value, int decimals)
{
    char buf[400];
    uint64_t scaled = 0;
    if (ScaledExactly(value, decimals, scaled)) {
        char* at = buf;
        // A value that rounds to zero has no sign.
        if (std::signbit(value) && scaled != 0)
            *at++ = '-';
        const uint64_t unit = PowersOfTen[decimals];
        at = std::to_chars(at, buf + sizeof buf, scaled / unit).ptr;
        if (decimals > 0) {
            *at++ = '.';
            uint64_t fraction = scaled % unit;
            for (int i = decimals - 1; i >= 0; --i) {
                at[i] = static_cast<char>('0' + fraction % 10);
                fraction /= 10;
            }
            at += decimals;
        }
        out.append(buf, at);
        return;
    }
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    const std::string_view s(buf, static_cast<std::size_t>(r.ptr - buf));
    if (!s.empty() && s[0] == '-' && s.find_first_not_of("-0.") == std::string_view::npos)
        out.append(s.substr(1));
    else
        out.append(s);
}

std::string Fixed(double value, int decimals)
{
    std::string s;
    AppendFixed(s, value, decimals);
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
