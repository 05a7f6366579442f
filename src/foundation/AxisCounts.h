#pragma once

#include "foundation/AxisArray.h"

#include <type_traits>

// Nine signed 32-bit integers: step counts and other per-axis integers.
class AxisCounts : public AxisArray<int, AxisCounts> {
public:
    int* Data() { return v; }
    const int* Data() const { return v; }
};

inline AxisCounts operator+(AxisCounts a, const AxisCounts& b)
{
    return a += b;
}
inline AxisCounts operator-(AxisCounts a, const AxisCounts& b)
{
    return a -= b;
}

static_assert(sizeof(AxisCounts) == 9 * sizeof(int));
static_assert(std::is_trivially_copyable_v<AxisCounts>);
