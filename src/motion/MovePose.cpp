/*
 * Turns a move's shape and its progress into a point, blending an arc's angle, radius and height
 * linearly by the same fraction.
 */
#include "motion/MovePose.h"

#include "foundation/MathUtils.h"

AxisVector MovePose::At(double progress) const
{
    switch (shape) {
    case Shape::Point:
        break;
    case Shape::Line:
        return start + delta * (progress / length);
    case Shape::Arc: {
        const double u = progress;
        const AxisVector w = ArcWorkPoint(u);
        AxisVector p = hasTrans ? trans.WorkToMachine(w) : w;
        // Set after the transformation, so the knife angle is not transformed with the point.
        if (tangential)
            p[cAxis] = a0 + (a1 - a0) * u + cOffset;
        return p;
    }
    }
    return start;
}

AxisVector MovePose::ArcWorkPoint(double u) const
{
    AxisVector w = start;
    double x = 0, y = 0;
    Utils::FromPolar(a0 + (a1 - a0) * u, rs + (r - rs) * u, &x, &y);
    w[i1] = centre1 + x;
    w[i2] = centre2 + y;
    w[n] = start[n] + dh * u;
    return w;
}
