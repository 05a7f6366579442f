#include "TraceLineWriter.h"

#include <nlohmann/json.hpp>

#include <array>
#include <charconv>
#include <cmath>

void TraceLineWriter::Begin()
{
    m_text.clear();
    m_text += '{';
    m_first = true;
}

void TraceLineWriter::Separate()
{
    if (!m_first)
        m_text += ',';
    m_first = false;
}

void TraceLineWriter::Key(std::string_view key)
{
    Separate();
    String(key);
    m_text += ':';
}

void TraceLineWriter::Int(long long v)
{
    std::array<char, 24> buf{};
    const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), v);
    m_text.append(buf.data(), static_cast<size_t>(r.ptr - buf.data()));
}

void TraceLineWriter::Double(double v)
{
    if (!std::isfinite(v)) {
        m_text += "null";
        return;
    }
    std::array<char, 64> buf{};
    const char* end = nlohmann::detail::to_chars(buf.data(), buf.data() + buf.size(), v);
    m_text.append(buf.data(), static_cast<size_t>(end - buf.data()));
}

void TraceLineWriter::String(std::string_view s)
{
    for (const char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u > 0x7E || c == '"' || c == '\\') {
            // Escapes and UTF-8 checks stay the library's.
            m_text += nlohmann::json(std::string(s)).dump();
            return;
        }
    }
    m_text += '"';
    m_text += s;
    m_text += '"';
}

void TraceLineWriter::Doubles(const double* v, int n)
{
    m_text += '[';
    for (int i = 0; i < n; ++i) {
        if (i > 0)
            m_text += ',';
        Double(v[i]);
    }
    m_text += ']';
}

void TraceLineWriter::Axes(const AxisVector& v)
{
    std::array<double, AxisVector::Size> a{};
    for (int i = 0; i < AxisVector::Size; ++i)
        a[i] = v[i];
    Doubles(a.data(), AxisVector::Size);
}

void TraceLineWriter::End()
{
    m_text += "}\n";
}
