#pragma once

#include <vector>

#include "foundation/AxisVector.h"

class AxisMapping;
class GeneralSettings;

// The hot wire of a foam cutter, shown instead of a tool shape: from the
// first profile's X, Y on the floor up to the second profile's U, V at the
// wire's length.
struct FoamWire {
    bool on = false;
    float length = 0;
    int axis1 = -1, axis2 = -1; // channels of U and V; -1 when not configured

    static FoamWire From(const GeneralSettings& general, const AxisMapping& mapping);
    // One line pair in view space for the tool at p. Without both U and V
    // the far end stands above the near one.
    std::vector<float> Line(const AxisVector& p) const;
    bool operator==(const FoamWire&) const = default;
};
