#pragma once

#include "coordinates/TransformationView.h"
#include "foundation/AxisVector.h"

#include <cstdint>

// Where the simulated machine is during a move, as the move's shape plus how
// far along it the last tick got; the point a tick publishes is worked out
// from the two with the same arithmetic the move would have used to place it.
struct MovePose {
    enum class Shape : uint8_t { Point, Line, Arc };

    // The point at `progress`: a Point's position; along a Line the distance
    // from its start; along an Arc the fraction of the arc (0 to 1).
    AxisVector At(double progress) const;
    // An Arc's point at fraction u in work coordinates.
    AxisVector ArcWorkPoint(double u) const;

    Shape shape = Shape::Point;
    // Point: the position. Line: the start in machine coordinates. Arc: the
    // start in work coordinates (axes off the arc's plane stay there).
    AxisVector start;

    // Line: start + delta * (progress / length).
    AxisVector delta;
    double length = 1.0;

    // Arc: in the plane (i1, i2) round (centre1, centre2) from angle a0 to a1
    // (degrees), the radius going from rs to r; axis n from start[n] by dh.
    double centre1 = 0.0, centre2 = 0.0;
    double a0 = 0.0, a1 = 0.0, rs = 0.0, r = 0.0, dh = 0.0;
    int n = 2, i1 = 0, i2 = 1;
    // A tangential knife's C axis follows the arc's direction.
    bool tangential = false;
    int cAxis = 5;
    double cOffset = 0.0;
    // Work to machine coordinates (none: they agree).
    bool hasTrans = false;
    TransformationView trans;
};
