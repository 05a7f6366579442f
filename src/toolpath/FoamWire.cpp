/*
 * Reads the wire's settings and the channels of its far end, and builds the wire's line from a
 * tool position.
 */
#include "toolpath/FoamWire.h"

#include "parameters/AxisMapping.h"
#include "parameters/GeneralSettings.h"
#include "parameters/MachineKinds.h"

namespace {
constexpr int NameU = 7, NameV = 8;

bool IsChannel(int c)
{
    return c >= 0 && c < AxisVector::Size;
}
} // namespace

FoamWire FoamWire::From(const GeneralSettings& general, const AxisMapping& mapping)
{
    FoamWire w;
    w.on = general.MachineType == MachineKinds::FoamCutter;
    w.length = static_cast<float>(general.FoamWireLen);
    w.axis1 = mapping.GetChannelOfName(NameU);
    w.axis2 = mapping.GetChannelOfName(NameV);
    return w;
}

std::vector<float> FoamWire::Line(const AxisVector& p) const
{
    // Both channels must be valid; with only one of them the far end uses X and Y for both
    // coordinates.
    const bool far = IsChannel(axis1) && IsChannel(axis2);
    const double u = far ? p[axis1] : p[0];
    const double v = far ? p[axis2] : p[1];
    // Each point is (X, height, -Y): near end at height 0, far end at the wire's length.
    return {static_cast<float>(p[0]), 0.0f,   static_cast<float>(-p[1]),
            static_cast<float>(u),    length, static_cast<float>(-v)};
}
