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

double NumberFieldRules::ParseLenient(const std::wstring& text) const
{
    double v = 0;
    return ParseStrict(text, &v) ? v : 0.0;
}

bool NumberFieldRules::IsInRange(double v) const
{
    return (m_min <= v && v <= m_max) || (m_min > 0 && 0 <= v && v <= m_max) || (m_max < 0 && m_min <= v && v <= 0);
}

bool NumberFieldRules::IsDigit(wchar_t ch) const
{
    return (ch >= L'0' && ch <= L'9') || (m_kind == Kind::Hex && ch >= L'A' && ch <= L'F');
}

bool NumberFieldRules::IsCharAcceptable(const std::wstring& text, long pos, wchar_t ch) const
{
    if (pos < 0 || pos > static_cast<long>(text.size()))
        return false;
    if (ch == L'-')
        return m_min < 0 && pos == 0 && (text.empty() || text[0] != L'-');
    if (IsDigit(ch)) {
        std::wstring candidate = text;
        candidate.insert(static_cast<size_t>(pos), 1, ch);
        double v = 0;
        return ParseStrict(candidate, &v) && IsInRange(v);
    }
    if (m_kind == Kind::Float && (ch == DecimalSeparator() || ch == L'.')) {
        if (text.find(DecimalSeparator()) != std::wstring::npos || text.find(L'.') != std::wstring::npos)
            return false;
        return !(pos == 0 && !text.empty() && text[0] == L'-');
    }
    return false;
}

std::wstring NumberFieldRules::Clamped(const std::wstring& text) const
{
    double v = ParseLenient(text);
    if (v < m_min)
        v = m_min;
    if (v > m_max)
        v = m_max;
    return Show(v);
}

void NumberFieldRules::RemoveSelection(std::wstring& text, long& pos, long from, long to)
{
    if (to == from || from < 0 || to < from || to > static_cast<long>(text.size()))
        return;
    text.erase(static_cast<size_t>(from), static_cast<size_t>(to - from));
    if (from < pos)
        pos = pos >= to ? pos - (to - from) : from;
}

wchar_t NumberFieldRules::DecimalSeparator()
{
    const char* sep = std::localeconv()->decimal_point;
    return (sep && sep[0] && !sep[1]) ? static_cast<wchar_t>(static_cast<unsigned char>(sep[0])) : L'.';
}
