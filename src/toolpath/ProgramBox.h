#pragma once

#include "foundation/AxisVector.h"

// Extents of the machined part: the targets of every drawn non-rapid line,
// in machine axes. Empty gives a box of size 0 at the origin.
class ProgramBox {
public:
    void Clear() { *this = ProgramBox(); }
    void Extend(const AxisVector& p);
    bool Empty() const { return m_empty; }
    float Min(int axis) const { return m_empty ? 0.0f : static_cast<float>(m_min[axis]); }
    float Max(int axis) const { return m_empty ? 0.0f : static_cast<float>(m_max[axis]); }
    float Size(int axis) const { return Max(axis) - Min(axis); }
    float Center(int axis) const { return (Min(axis) + Max(axis)) / 2.0f; }

private:
    AxisVector m_min, m_max;
    bool m_empty = true;
};
