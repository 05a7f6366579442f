#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "foundation/XyzVector.h"

// Where each program line starts, in machine coordinates, indexed by line
// number. A line without a move holds the start of the line before it.
// Kept in single precision: it places the tool marker, which the view draws
// in single precision, and a million-line program keeps one a line.
class LineStarts {
public:
    // expectedLines only sizes the table ahead (0 when not known).
    void Reset(const XyzVector& start, size_t expectedLines = 0);
    // Notes p as the start of line unless the line already has one.
    void Record(int line, const XyzVector& p);
    // False for line 0, negative lines and lines past the table.
    bool Get(int line, XyzVector& out) const;
    // The highest Z of the starts noted up to line, leaving out the first,
    // which is where the machine stood, not a point of the program; false
    // when there is none.
    bool HighestZUpTo(int line, double& z) const;
    int Size() const { return static_cast<int>(m_points.size()); }

private:
    using Point = std::array<float, 3>;
    static Point ToPoint(const XyzVector& p);

    std::vector<Point> m_points;
    std::vector<bool> m_set; // a move of the line itself noted its start
};
