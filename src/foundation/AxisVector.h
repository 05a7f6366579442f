#pragma once

#include "foundation/AxisArray.h"

#include <type_traits>

class XyzVector;

// Nine doubles: positions, directions and per-axis values in machine units.
class AxisVector : public AxisArray<double, AxisVector> {
public:
    AxisVector() = default;
    // Channels 0..2 from the vector, the rest 0.
    explicit AxisVector(const XyzVector& xyz);

    AxisVector& operator*=(double s)
    {
#pragma GCC unroll 9
        for (double& e : v)
            e *= s;
        return *this;
    }
    double Length() const;
};

// Built in the result itself: a copy of a vector just written element by
// element stalls the processor on the wider loads that copy it.
inline AxisVector operator+(const AxisVector& a, const AxisVector& b)
{
    AxisVector r;
#pragma GCC unroll 9
    for (int i = 0; i < AxisVector::Size; ++i)
        r.v[i] = a.v[i] + b.v[i];
    return r;
}
inline AxisVector operator-(const AxisVector& a, const AxisVector& b)
{
    AxisVector r;
#pragma GCC unroll 9
    for (int i = 0; i < AxisVector::Size; ++i)
        r.v[i] = a.v[i] - b.v[i];
    return r;
}
inline AxisVector operator*(const AxisVector& a, double s)
{
    AxisVector r;
#pragma GCC unroll 9
    for (int i = 0; i < AxisVector::Size; ++i)
        r.v[i] = a.v[i] * s;
    return r;
}

static_assert(sizeof(AxisVector) == 9 * sizeof(double));
static_assert(std::is_trivially_copyable_v<AxisVector>);
