/*
 * Converts between the text of a number field and its value, with one double carrying all three
 * kinds. Read trims the text, lets ParseStrict decide whether it is a number of the kind and then
 * checks the range; Show and ShowBound go the other way. The digit count that SetMax derives from
 * the maximum affects only the hex form.
 */
#include "widgets/NumberFieldRules.h"

#include "foundation/NumberText.h"

#include <clocale>
#include <cmath>
#include <limits>

namespace {

// Only ASCII can be part of a number; anything else makes the parse fail.
std::string Narrow(const std::wstring& text)
{
    std::string out;
    out.reserve(text.size());
    // The 0x7f holds the place of a foreign character; dropping it instead could leave a valid
    // number behind.
    for (wchar_t c : text)
        out.push_back(c > 0 && c < 128 ? static_cast<char>(c) : '\x7f');
    return out;
}

std::wstring Widen(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

} // namespace

NumberFieldRules::NumberFieldRules(Kind kind)
    : m_kind(kind),
      m_max(kind == Kind::Float ? std::numeric_limits<double>::max() : std::numeric_limits<int32_t>::max())
{}

void NumberFieldRules::SetRange(double minimum, double maximum)
{
    m_min = minimum;
    SetMax(maximum);
}

void NumberFieldRules::SetMax(double maximum)
{
    m_max = maximum;
    m_digits = maximum > 0xFFFF ? 8 : (maximum > 0xFF ? 4 : 2);
}

std::wstring NumberFieldRules::Show(double value) const
{
    switch (m_kind) {
    case Kind::Hex:
        return Widen(Utils::IntToHexText(static_cast<int32_t>(value), m_digits));
    case Kind::Int:
        return Widen(Utils::IntToText(static_cast<int32_t>(value)));
    case Kind::Float:
        break;
    }
    return Widen(Utils::FormatNumber(value, 9, true));
}

std::wstring NumberFieldRules::ShowBound(double value) const
{
    if (m_kind != Kind::Float)
        return Show(value);
    // The fewest decimals that read back as the bound.
    for (int decimals = 1; decimals < 9; ++decimals) {
        // A bound of 0.25 cannot read back from one decimal, so the loop goes on to two.
        std::string text = Utils::FormatNumber(value, decimals, true);
        double back = 0;
        // Parsing works on a copy, so the text returned is the one that was formatted.
        std::string copy = text;
        if (Utils::ParseDouble(copy, &back) && back == value)
            return Widen(text);
    }
    return Show(value);
}

bool NumberFieldRules::ParseStrict(const std::wstring& text, double* value) const
{
    std::string narrow = Narrow(text);
    if (m_kind == Kind::Float)
        return Utils::ParseDouble(narrow, value);
    int32_t v = 0;
    const bool ok = m_kind == Kind::Hex ? Utils::ParseHex(narrow, &v) : Utils::ParseInt(narrow, &v);
    if (ok)
        *value = v;
    return ok;
}

NumberFieldRules::Reading NumberFieldRules::Read(const std::wstring& text, double* value) const
{
    const size_t first = text.find_first_not_of(L" \t");
    const size_t last = text.find_last_not_of(L" \t");
    const std::wstring trimmed = first == std::wstring::npos ? std::wstring() : text.substr(first, last - first + 1);
    double v = 0;
    if (!ParseStrict(trimmed, &v)) {
        // A whole number too long for 32 bits is a number out of range.
        if (m_kind == Kind::Float || trimmed.find_first_not_of(L"+-0123456789") != std::wstring::npos)
            return Reading::NotANumber;
        // Only signs and digits are left here. In an integer field 5000000000 reads as a double
        // and is reported with that value as out of range, while the double parse still has to
        // accept where the signs stand.
        std::string narrow = Narrow(trimmed);
        if (!Utils::ParseDouble(narrow, &v))
            return Reading::NotANumber;
        *value = v;
        return Reading::OutOfRange;
    }
    *value = v;
    return IsInRange(v) ? Reading::Number : Reading::OutOfRange;
}

wchar_t NumberFieldRules::DecimalSeparator()
{
    const char* sep = std::localeconv()->decimal_point;
    // Going through unsigned char keeps a byte above 127 from turning negative where char is
    // signed.
    return (sep && sep[0] && !sep[1]) ? static_cast<wchar_t>(static_cast<unsigned char>(sep[0])) : L'.';
}
