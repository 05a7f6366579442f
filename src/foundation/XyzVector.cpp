/*
 * Vector operations that need the full axis and matrix types, together with the length and the
 * growing of a bounding box.
 */
#include "foundation/XyzVector.h"

#include "foundation/AxisVector.h"
#include "foundation/Matrix3.h"

#include <cmath>

XyzVector::XyzVector(const AxisVector& a) : x(a[0]), y(a[1]), z(a[2])
{}

XyzVector& XyzVector::operator*=(const Matrix3& m)
{
    // Each result component needs all three old ones, so they are copied before the first is
    // overwritten.
    const XyzVector old = *this;
    for (int i = 0; i < 3; ++i)
        (*this)[i] = m[i].z * old.z + (m[i].x * old.x + m[i].y * old.y);
    return *this;
}

double XyzVector::Length() const
{
    return std::sqrt(z * z + (x * x + y * y));
}

XyzVector operator*(XyzVector v, const Matrix3& m)
{
    return v *= m;
}

void ExtendBounds(const XyzVector& point, XyzVector& min, XyzVector& max)
{
    for (int i = 0; i < 3; ++i) {
        if (point[i] < min[i])
            min[i] = point[i];
        // Not an else: in a box that starts with min above max, the first point must set both.
        if (point[i] > max[i])
            max[i] = point[i];
    }
}
