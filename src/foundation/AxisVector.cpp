/*
 * Converts X, Y and Z to a nine-channel vector and computes the Euclidean length over all nine
 * channels.
 */
#include "foundation/AxisVector.h"

#include "foundation/XyzVector.h"

#include <cmath>

AxisVector::AxisVector(const XyzVector& xyz)
{
    v[0] = xyz.x;
    v[1] = xyz.y;
    v[2] = xyz.z;
}

double AxisVector::Length() const
{
    double sum = 0.0;
#pragma GCC unroll 9
    for (double e : v)
        sum += e * e;
    return std::sqrt(sum);
}
