#pragma once

#include <cstddef>
#include <vector>

#include "foundation/XyzVector.h"

// Where each program line starts, in machine coordinates, indexed by line
// number. A line without a move holds the start of the line before it.
class LineStarts {
public:
    void Reset(const XyzVector& start);
    // Notes p as the start of line unless the line already has one.
    void Record(int line, const XyzVector& p);
    // False for line 0, negative lines and lines past the table.
    bool Get(int line, XyzVector& out) const;
    int Size() const { return static_cast<int>(m_entries.size()); }

private:
    struct Entry {
        XyzVector p;
        bool set = false;
    };
    std::vector<Entry> m_entries;
};
