/*
 * Converts numbers to text and back, and splits comma-separated lines. The exact formatters try
 * FormatNumber's fixed-point text first, read it back, and fall back on the shortest text when the
 * value differs. The integer parsers share ParseWholeLong and then apply their own 32-bit limits.
 * TextToDouble, TextToInt and HexTextToInt turn a failure into 0, so a caller that must tell a
 * failure from a real 0 needs the matching Parse function.
 */
#include "foundation/NumberText.h"

#include "foundation/LogMessage.h"

#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <system_error>

namespace Utils {

namespace {

// Half a unit of the last kept decimal, indexed by the number of decimals: entry 2 is 0.005.
constexpr double kRoundingAddend[10] = {0.5, 0.05, 0.005, 0.0005, 0.00005, 0.5e-5, 0.5e-6, 0.5e-7, 0.5e-8, 0.5e-9};
constexpr uint64_t kPowerOfTen[10] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};

std::string UnsignedText(uint64_t v)
{
    // A uint64_t has at most 20 decimal digits, so to_chars cannot run out of room.
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Shared by ParseInt and ParseHex: strtoll rules over the whole text.
// Returns false when nothing or not all of the text was read or the conversion overflowed.
bool ParseWholeLong(const std::string& text, int base, long long* value)
{
    if (text.empty())
        return false;
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtoll sets errno on overflow but does not reset it on success, so an old ERANGE would make
    // a good number fail.
    errno = 0;
    long long v = std::strtoll(begin, &end, base);
    // strtoll skips leading blanks but not trailing ones, so " 12" passes and "12 " fails.
    if (end == begin || *end != '\0' || errno == ERANGE)
        return false;
    *value = v;
    return true;
}

// True when `text` is a whole number text that, read as a double and narrowed
// to T, gives `value` again.
template <class T> bool ReadsBackAs(const std::string& text, T value)
{
    double parsed = 0.0;
    const char* end = text.data() + text.size();
    // from_chars takes '.' in every locale, unlike the strtod in ParseDouble, so the check does
    // not depend on the locale.
    const auto res = std::from_chars(text.data(), end, parsed);
    return res.ec == std::errc() && res.ptr == end && static_cast<T>(parsed) == value;
}

template <class T> std::string ShortestText(T value)
{
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, res.ptr);
}

} // namespace

std::string FormatExactNumber(double value)
{
    std::string text = FormatNumber(value, 9, true);
    // 0.1 reads back from "0.1" and is kept. 1e-12 becomes "0.0" and 5e9 becomes "OVFL"; neither
    // reads back, so both go on to the shortest text.
    if (!std::isfinite(value) || ReadsBackAs(text, value))
        return text;
    return ShortestText(value);
}

std::string FormatExactFloat(float value)
{
    std::string text = FormatNumber(static_cast<double>(value), 9, true);
    if (!std::isfinite(value) || ReadsBackAs(text, value))
        return text;
    text = ShortestText(value);
    // Shortest for a float, but read through a double: check the narrowing.
    return ReadsBackAs(text, value) ? text : ShortestText(static_cast<double>(value));
}

std::string FormatNumber(double value, int decimals, bool trimZeros)
{
    if (std::isnan(value))
        return "NAN";
    const int d = decimals < 0 ? 0 : (decimals > 9 ? 9 : decimals);
    std::string sign;
    if (value < 0) { // -0.0 is not below zero
        sign = "-";
        // The rest works on the magnitude, so -2.5 with 0 decimals gives "-3".
        value = -value;
    }
    // Infinity ends here too, before the cast to uint64_t, which could not hold it.
    if (value > 4294967295.0)
        return sign + "OVFL";

    // 3.14159 with 2 decimals becomes 3.14659, which splits into ip = 3 and f = floor(14.659) =
    // 14.
    value += kRoundingAddend[d];
    uint64_t ip = static_cast<uint64_t>(std::floor(value));
    uint64_t f =
        static_cast<uint64_t>(std::floor(static_cast<double>(kPowerOfTen[d]) * (value - static_cast<double>(ip))));
    if (f >= kPowerOfTen[d]) { // the product rounded up to a whole unit
        f -= kPowerOfTen[d];
        ++ip;
    }
    std::string result = sign + UnsignedText(ip);
    if (d == 0)
        return result;

    std::string frac = UnsignedText(f);
    // f carries no leading zeros: 1.05 with 2 decimals gives f = 5, which has to be written "05".
    if (frac.size() < static_cast<size_t>(d))
        frac.insert(0, static_cast<size_t>(d) - frac.size(), '0');
    if (trimZeros) {
        // npos means the fraction is all zeros; one digit stays, so 2 is written "2.0".
        size_t keep = frac.find_last_not_of('0');
        frac.resize(keep == std::string::npos ? 1 : keep + 1);
    }
    return result + "." + frac;
}

bool ParseDouble(std::string& text, double* out)
{
    // strtod expects the separator of the current C locale, so the text is adapted to it before
    // parsing.
    const char* sep = std::localeconv()->decimal_point;
    const std::string localSep = (sep && *sep) ? sep : ".";
    if (localSep != ".") {
        std::string::size_type pos = 0;
        while ((pos = text.find('.', pos)) != std::string::npos) {
            text.replace(pos, 1, localSep);
            // Stepping past the inserted separator keeps the search from finding a '.' within it
            // again.
            pos += localSep.size();
        }
    }
    if (text.empty())
        return false;

    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(begin, &end);
    if (end == begin) {
        // FormatNumber writes this mark for values it cannot hold, and strtod reads nothing from
        // it. Other unreadable texts fail without a log entry.
        if (text.find("OVFL") != std::string::npos)
            LogMessage(static_cast<int>(LogAlways) | LogWarning,
                       "Number text \"%s\" is an overflow mark, value ignored", text.c_str());
        return false;
    }
    if (!std::isfinite(v)) { // overflow, "inf" and "nan" are never values
        LogMessage(static_cast<int>(LogAlways) | LogWarning, "Number text \"%s\" is not a finite number, value ignored",
                   text.c_str());
        return false;
    }
    // errno == ERANGE with a finite result is an underflow: the tiny value stands.
    *out = v;
    // *out is already set here, so "12abc" stores 12 and still returns false.
    return *end == '\0';
}

double TextToDouble(const std::string& text)
{
    std::string copy = text;
    double v = 0.0;
    return ParseDouble(copy, &v) ? v : 0.0;
}

bool ParseInt(const std::string& text, int32_t* out)
{
    long long v = 0;
    if (!ParseWholeLong(text, 10, &v))
        return false;
    // "3000000000" fits a long long and is clamped to 2147483647. A number too big even for long
    // long has already failed in ParseWholeLong and leaves *out alone.
    if (v > std::numeric_limits<int32_t>::max()) {
        *out = std::numeric_limits<int32_t>::max();
        return false;
    }
    if (v < std::numeric_limits<int32_t>::min()) {
        *out = std::numeric_limits<int32_t>::min();
        return false;
    }
    *out = static_cast<int32_t>(v);
    return true;
}

int32_t TextToInt(const std::string& text)
{
    int32_t v = 0;
    // A clamped result is dropped as well: "3000000000" gives 0 here.
    return ParseInt(text, &v) ? v : 0;
}

bool ParseHex(const std::string& text, int32_t* out)
{
    long long v = 0;
    if (!ParseWholeLong(text, 16, &v))
        return false;
    // Unsigned patterns and negative numbers are both accepted, so "80000000" and "-80000000" give
    // the same value, -2147483648.
    if (v > 0xFFFFFFFFLL || v < static_cast<long long>(std::numeric_limits<int32_t>::min()))
        return false;
    *out = static_cast<int32_t>(static_cast<uint32_t>(v));
    return true;
}

int32_t HexTextToInt(const std::string& text)
{
    int32_t v = 0;
    return ParseHex(text, &v) ? v : 0;
}

std::string IntToHexText(int32_t value, int digits)
{
    if (digits <= 0)
        return std::string();
    char buf[16];
    // The cast prints a negative value as its bit pattern and not with a minus sign. to_chars
    // writes lower-case letters, which the loop below raises.
    auto res = std::to_chars(buf, buf + sizeof buf, static_cast<uint32_t>(value), 16);
    std::string hex(buf, res.ptr);
    for (char& c : hex)
        if (c >= 'a' && c <= 'f')
            c = static_cast<char>(c - 'a' + 'A');
    if (hex.size() < static_cast<size_t>(digits))
        hex.insert(0, static_cast<size_t>(digits) - hex.size(), '0');
    // The low digits are kept: 0x1234 with 2 digits gives "34".
    return hex.substr(hex.size() - static_cast<size_t>(digits));
}

std::string IntToText(int32_t value)
{
    char buf[16];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, res.ptr);
}

double MmToInch(double mm)
{
    return mm / 25.4;
}

std::string NextListField(std::string& line)
{
    size_t start = 0;
    while (start < line.size() && IsBlank(line[start]))
        ++start;
    line.erase(0, start);
    // An empty result is not by itself the end of the list, since "a,,b" also yields an empty
    // second field. A comment is left in line, so a further call returns empty again.
    if (line.empty() || line[0] == ';')
        return std::string();

    size_t comma = line.find(',');
    std::string field = line.substr(0, comma);
    size_t semi = field.find(';');
    if (semi != std::string::npos)
        field.resize(semi);
    size_t last = field.find_last_not_of(" \t");
    // npos occurs when the field is empty, as for ",5", which returns an empty field and leaves
    // "5" in line.
    field.resize(last == std::string::npos ? 0 : last + 1);

    if (comma == std::string::npos)
        line.clear();
    else
        line.erase(0, comma + 1);
    return field;
}

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace Utils
