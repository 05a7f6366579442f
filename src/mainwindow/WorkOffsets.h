#pragma once

#include "foundation/AxisVector.h"

#include <functional>
#include <optional>
#include <string>

class AxisMapping;
class Transformation;
class TransformationView;

// The arithmetic behind setting work offsets from the main window: the
// offset that makes the current position read chosen work coordinates,
// zeroing, typed coordinates, the lift after zeroing and the rotation command.
class WorkOffsets {
public:
    static constexpr int ZAxis = 2;

    // The offset under which the machine position reads work instead.
    static AxisVector OffsetFor(const Transformation& t, const AxisVector& machine, const AxisVector& work);
    // Work coordinates after zeroing an axis (negative: all); none for an axis above 8.
    static std::optional<AxisVector> Zeroed(const AxisVector& work, int axis);
    // Whether zeroing that axis lifts to the safe level afterwards (all, Z, or the W channel).
    static bool ZeroingLifts(int axis, int wChannel);
    // Work coordinates after typing text into an axis field; text that is no number counts as 0.
    static AxisVector Typed(const AxisVector& work, int axis, const std::string& text, bool inch, bool relative);
    // The lift goal in work coordinates: Z (and W when it is treated as Z) at least at the safe level.
    static AxisVector LiftedToSafeZ(AxisVector work, double safeZ, int wChannel, bool treatWasZ);
    // "G69" for a rotation within 0.01 degrees of none, else "G17 G68 R<angle>".
    static std::string RotationCommand(double degrees);
    // The machine goal that turns the rotary axes A, B, C (axis names 4..6)
    // to the work angles entered for them (none: keep the axis); every other
    // axis stays where it is. None when no rotary axis of the machine moves.
    static std::optional<AxisVector> RotaryGoal(const AxisVector& machine, const TransformationView* t,
                                                const AxisMapping& mapping,
                                                const std::function<std::optional<double>(int name)>& entered);
};
