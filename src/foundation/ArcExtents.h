#pragma once

#include "foundation/XyzVector.h"

class WorkToMachineConverter;

namespace Utils {

// Axis-aligned bounding box of a circular arc, in machine coordinates when a
// converter is given. `plane` is the index of the normal axis (2: X/Y, 1: Z/X,
// 0: Y/Z); angles are in degrees, the sweep positive (at most one turn is
// covered). The arc is walked towards increasing angles, so a clockwise arc from
// its end. Both ends are always in the box, also the end of a helix.
void ArcExtents(const WorkToMachineConverter* converter, const XyzVector& start, const XyzVector& centre,
                const XyzVector& end, bool clockwise, int plane, double radius, double startAngleDeg,
                double endAngleDeg, double sweepDeg, XyzVector* min, XyzVector* max);

} // namespace Utils
