#pragma once

#include "foundation/AxisVector.h"

#include <functional>

class XyzVector;

// The goal and travel height of a move outside any program: excluded axes
// stay, the Z mode picks which axes move, everything is clipped to the axis
// limits, and the lift, travel and lowering segments are checked against
// the tool changer's keep-out area.
class DirectMovePlan {
public:
    enum ZMode : int { AllAxes = 0, XyOnly = 1, ZNotDown = 2, ZOnly = 3 };
    static constexpr int ZAxis = 2;

    struct Limits {
        std::function<void(int axis, double& value)> clip;
        std::function<bool(const XyzVector& from, const XyzVector& to)> hitsKeepOut;
    };

    // position and target in machine coordinates; wChannel: the channel W
    // follows Z on (-1 when no W axis follows Z); excluded: bit per axis that keeps its position.
    static DirectMovePlan Make(const AxisVector& position, const AxisVector& target, int zMode, int wChannel,
                               unsigned excluded, const Limits& limits);

    AxisVector goal;
    double travelZ = 0;
    double travelW = 0;
    bool collision = false; // a segment enters the keep-out area: no move
};
