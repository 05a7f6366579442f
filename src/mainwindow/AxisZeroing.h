#pragma once

#include "foundation/AxisVector.h"

#include <optional>

class WorkOffsetTarget;

// The zero buttons: shift the current work offset so that one axis (or all)
// reads 0 where the machine stands, then tell where to lift to when the
// settings ask for it.
class AxisZeroing {
public:
    struct Lift {
        bool afterZeroing = false; // SaveZReset
        bool treatWasZ = false;
        int wChannel = -1;
        double safeZ = 0.0; // work coordinates
    };
    struct Result {
        bool changed = false;
        // Machine coordinates to move to after the change; none without a lift.
        std::optional<AxisVector> liftTo;
    };

    // axis: 0..8, or negative for all. Nothing changes while a program
    // runs, under G53 or for an axis above 8.
    static Result Zero(WorkOffsetTarget& machine, int axis, const Lift& lift);
    // The point under the camera crosshair (machine position plus the camera
    // offset) becomes the work origin in X and Y, the machine position in the
    // other axes. Nothing changes while a program runs or under G53.
    static bool OriginToCamera(WorkOffsetTarget& machine, double cameraX, double cameraY);
};
