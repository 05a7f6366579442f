/*
 * Derives the frame by sending the work origin and a point one unit along each work axis through
 * WorkToMachine and taking differences.
 */
#include "toolpath/CoordFrame.h"

#include <algorithm>
#include <cmath>

#include "coordinates/TransformationView.h"
#include "foundation/AxisVector.h"

namespace {
// Unit machine direction of a work direction, measured from the origin.
XyzVector Direction(const TransformationView& work, const XyzVector& origin, int axis, double sign)
{
    AxisVector unit;
    unit[axis] = sign;
    const AxisVector m = work.WorkToMachine(unit);
    XyzVector d(m[0] - origin.x, m[1] - origin.y, m[2] - origin.z);
    const double len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // A zero or non-finite length leaves the vector unscaled, which avoids a division by zero.
    if (len > 0 && std::isfinite(len))
        d *= 1 / len;
    return d;
}

void SetColumn(Mat4& m, int c, double x, double y, double z)
{
    // Column-major: column c fills elements 4c to 4c + 3.
    m.m[4 * c] = static_cast<float>(x);
    m.m[4 * c + 1] = static_cast<float>(y);
    m.m[4 * c + 2] = static_cast<float>(z);
    m.m[4 * c + 3] = 0;
}
} // namespace

void CoordFrame::Update(const TransformationView& work)
{
    const AxisVector o = work.WorkToMachine(AxisVector());
    origin = {o[0], o[1], o[2]};
    turn = Mat4();
    const XyzVector x = Direction(work, origin, 0, 1);
    const XyzVector down = Direction(work, origin, 2, -1);
    const XyzVector y = Direction(work, origin, 1, 1);
    // A machine vector (a, b, c) becomes (a, c, -b) in view space. With work axes parallel to the
    // machine's, the three columns come out as the identity.
    SetColumn(turn, 0, x.x, x.z, -x.y);
    SetColumn(turn, 1, -down.x, -down.z, down.y);
    SetColumn(turn, 2, -y.x, -y.z, y.y);
}

bool CoordFrame::operator==(const CoordFrame& o) const
{
    // Compares exactly, without a tolerance, so the slightest change counts as a different frame.
    return origin == o.origin && std::equal(turn.m, turn.m + 16, o.turn.m);
}
