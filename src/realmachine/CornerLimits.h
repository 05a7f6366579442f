#pragma once

#include "foundation/AxisVector.h"
#include "foundation/XyzVector.h"

// The settings the corner velocity depends on, taken once per plan so that the
// corner functions read no global state.
struct CornerLimits {
    bool blending = false; // G64; exact stop (G61) otherwise
    double maxStopAngle = 0.0;
    double maxBendAngle = 0.0;
    double cvAcceler = 0.0;
    double trajectTol = 0.0;
    double maxVelocity = 0.0; // largest of the axes
    double maxJumpVel[AxisVector::Size] = {};
    int drumAxis = -1; // 0 A about X, 1 B about Y, else no drum
    XyzVector drumCentre;
    bool twoAxisPairs = false; // XY and UV pairs, as a hot-wire cutter
    int uChannel = -1;
    int vChannel = -1;

    // From the live general settings and axis parameters.
    static CornerLimits FromSettings(bool blending);
};
