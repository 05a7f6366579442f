#pragma once

#include "foundation/AxisVector.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Builds one trace line, a JSON object, in a buffer that is reused from line
// to line. The text is the same as nlohmann::json's dump() of the same
// object: keys must be added in sorted order (the order of its std::map) and
// numbers are written by the library's own formatter. Writing it by hand
// keeps a run of a million moves from allocating a tree per move.
class TraceLineWriter {
public:
    // Starts a new line.
    void Begin()
    {
        m_len = 0;
        m_more.clear();
        m_first = true;
        Put('{');
    }
    // A key or a value that is plain ASCII without quotes or backslashes,
    // such as the literals of the trace; written as it stands.
    void Key(std::string_view key)
    {
        if (!m_first)
            Put(',');
        m_first = false;
        Word(key);
        Put(':');
    }
    void Word(std::string_view word)
    {
        Put('"');
        Put(word);
        Put('"');
    }
    void Int(long long v);
    void Double(double v);
    // Any text, escaped as the library escapes it.
    void String(std::string_view s);
    void Axes(const AxisVector& v);
    void Doubles(const double* v, int n);
    // Closes the object and adds the newline.
    void End() { Put("}\n"); }

    std::string_view Text() const;

private:
    void Put(char c)
    {
        if (m_len < m_buf.size() && m_more.empty())
            m_buf[m_len++] = c;
        else
            PutSlow(std::string_view(&c, 1));
    }
    void Put(std::string_view s)
    {
        if (m_len + s.size() <= m_buf.size() && m_more.empty()) {
            for (const char c : s)
                m_buf[m_len++] = c;
        } else {
            PutSlow(s);
        }
    }
    void PutSlow(std::string_view s);

    // A line of nine axes and a few short fields stays far below this; a
    // longer one goes on in m_more.
    std::array<char, 1024> m_buf{};
    std::size_t m_len = 0;
    std::string m_more;
    bool m_first = true;
    // Recently formatted numbers by their bits: coordinates repeat from move
    // to move, and the shortest-digits search is the dearest part of a line.
    struct CachedNumber {
        uint64_t bits = 0;
        uint8_t len = 0; // 0: empty
        std::array<char, 31> text{};
    };
    std::array<CachedNumber, 64> m_numbers{};
};
