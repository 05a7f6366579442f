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
        for (double& e : v)
            e *= s;
        return *this;
    }
    double Length() const;
};

inline AxisVector operator+(AxisVector a, const AxisVector& b)
{
    return a += b;
}
inline AxisVector operator-(AxisVector a, const AxisVector& b)
{
    return a -= b;
}
inline AxisVector operator*(AxisVector a, double s)
{
    return a *= s;
}

static_assert(sizeof(AxisVector) == 9 * sizeof(double));
static_assert(std::is_trivially_copyable_v<AxisVector>);
