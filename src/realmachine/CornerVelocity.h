#pragma once

#include "foundation/AxisVector.h"

struct CornerLimits;

// The corner between move a (ending at point) and move b (starting there),
// in degrees 0..180. A drum machine's rotary components count as their
// tangential motion at the point. Moves without linear components (pure
// rotary or U/V/W moves) are measured over all nine axes.
double CornerAngle(const CornerLimits& limits, const AxisVector& a, const AxisVector& point, const AxisVector& b);
// A change of rotary (A, B, C) direction beyond the bend angle.
bool RotaryCornerTooSharp(const CornerLimits& limits, AxisVector a, AxisVector b);
// The highest velocity at which the corner may be passed: 0 for a stop,
// the largest double for no limit.
double MaxCornerVelocity(const CornerLimits& limits, const AxisVector& a, const AxisVector& point, const AxisVector& b,
                         double vel);
