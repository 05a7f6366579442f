#pragma once

#include "foundation/AxisVector.h"

#include <string>
#include <string_view>

// Builds one trace line, a JSON object, into a buffer that is reused from
// line to line. The text is the same as nlohmann::json's dump() of the same
// object: keys must be added in sorted order (the order of its std::map) and
// numbers are written by the library's own formatter. Writing it by hand
// keeps a run of a million moves from allocating a tree per move.
class TraceLineWriter {
public:
    // Starts a new line.
    void Begin();
    void Key(std::string_view key);
    void Int(long long v);
    void Double(double v);
    void String(std::string_view s);
    void Axes(const AxisVector& v);
    void Doubles(const double* v, int n);
    // Closes the object and adds the newline; the line is Text().
    void End();

    const std::string& Text() const { return m_text; }

private:
    void Separate();

    std::string m_text;
    bool m_first = true;
};
