#pragma once

#include "foundation/AxisVector.h"
#include "foundation/XyzVector.h"
#include "realmachine/EngraverSpindle.h"

// One line or arc as the planner sees it, in machine coordinates; arc
// geometry (centre, angles in radians) is in work coordinates of its plane.
struct PlanSegment {
    AxisVector start; // set by the planner
    AxisVector end;
    AxisVector delta;    // end − start, or the corner vector the planner chose
    AxisVector startDir; // arc tangents at the ends
    AxisVector endDir;
    double vel = 0.0; // units per second
    // The module's share of the operator's override for this move: the
    // programmed feed over vel (2/3 where the feed's headroom was left
    // whole, more where a limit cut it); 1 for point-to-point moves.
    double feedFactor = 1.0;
    double len = 0.0;
    bool isArc = false;
    bool tangential = false;
    double radius = 0.0;
    XyzVector centre;
    int normalAxis = 2; // 2 XY, 1 ZX, 0 YZ
    double startAngle = 0.0;
    double endAngle = 0.0;
    int line = 0;
    EngraverSpindle::Ramp spindle; // an engraver's speed taking over with this cut
};
