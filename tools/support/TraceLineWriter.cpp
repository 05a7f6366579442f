/*
 * Appends JSON values to the current line, which starts in the fixed buffer and moves to m_more at
 * the first piece that does not fit. Text returns a view of whichever holds the line, so it has to
 * be used before the next Begin or append.
 */
#include "TraceLineWriter.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <cstring>

std::string_view TraceLineWriter::Text() const
{
    if (!m_more.empty())
        return m_more;
    return {m_buf.data(), m_len};
}

void TraceLineWriter::PutSlow(std::string_view s)
{
    // Only the first overflow copies the buffer; later pieces follow in m_more even if they are
    // short, which keeps their order.
    if (m_more.empty())
        m_more.assign(m_buf.data(), m_len);
    m_more += s;
}

void TraceLineWriter::Int(long long v)
{
    std::array<char, 24> buf; // NOLINT: written before it is read
    const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), v);
    Put(std::string_view(buf.data(), static_cast<std::size_t>(r.ptr - buf.data())));
}

void TraceLineWriter::Double(double v)
{
    // JSON has no infinity or NaN, and the library writes null for them too.
    if (!std::isfinite(v)) {
        Put("null");
        return;
    }
    uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    // The top six bits of the product pick one of 64 slots. Comparing bits rather than values
    // keeps 0.0 and -0.0 apart, as their texts differ.
    CachedNumber& slot = m_numbers[(bits * 0x9E3779B97F4A7C15ull) >> 58];
    if (slot.len != 0 && slot.bits == bits) {
        Put(std::string_view(slot.text.data(), slot.len));
        return;
    }
    std::array<char, 64> buf; // NOLINT: written before it is read
    const char* end = nlohmann::detail::to_chars(buf.data(), buf.data() + buf.size(), v);
    const auto len = static_cast<std::size_t>(end - buf.data());
    Put(std::string_view(buf.data(), len));
    // A text over 31 characters is written but not cached, and the slot keeps its earlier number.
    if (len <= slot.text.size()) {
        slot.bits = bits;
        slot.len = static_cast<uint8_t>(len);
        std::memcpy(slot.text.data(), buf.data(), len);
    }
}

void TraceLineWriter::String(std::string_view s)
{
    for (const char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u > 0x7E || c == '"' || c == '\\') {
            // Escapes and UTF-8 checks stay the library's.
            Put(nlohmann::json(std::string(s)).dump());
            return;
        }
    }
    Word(s);
}

void TraceLineWriter::Doubles(const double* v, int n)
{
    Put('[');
    for (int i = 0; i < n; ++i) {
        if (i > 0)
            Put(',');
        Double(v[i]);
    }
    Put(']');
}

void TraceLineWriter::Axes(const AxisVector& v)
{
    std::array<double, AxisVector::Size> a{};
    for (int i = 0; i < AxisVector::Size; ++i)
        a[i] = v[i];
    Doubles(a.data(), AxisVector::Size);
}
