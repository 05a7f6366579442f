/*
 * Compares two settings snapshots and reports whether the homed zero could have moved. The answer
 * is true at the first difference found, or when a record is absent, so doubt costs another homing
 * and not a wrong zero.
 */
#include "mainwindow/HomingReference.h"

#include "parameters/AxisMapping.h"
#include "parameters/AxisParameters.h"
#include "parameters/GeneralSettings.h"
#include "parameters/SettingsSnapshot.h"

namespace {

bool AxisZeroDiffers(const AxisParams& a, const AxisParams& b)
{
    // The comparison is exact: even a tiny change of RefOffset counts. HomedPosition is a
    // function, so its results for the same input, 0.0, are compared.
    return a.Resolution != b.Resolution || a.DirInverted != b.DirInverted || a.SlaveInverted != b.SlaveInverted ||
           a.SignalType != b.SignalType || a.HomeSwitchMode != b.HomeSwitchMode ||
           a.HomedPosition(0.0) != b.HomedPosition(0.0) || a.RefOffset != b.RefOffset ||
           a.SlaveOffset != b.SlaveOffset || a.RefTolerance != b.RefTolerance;
}

} // namespace

bool HomingReference::ZeroMayMove(const SettingsSnapshot& before, const SettingsSnapshot& after)
{
    // A record missing on either side cannot be compared: home again.
    if (!before.axes || !after.axes || !before.mapping || !after.mapping || !before.general || !after.general)
        return true;
    const AxisParameters& a = *before.axes;
    const AxisParameters& b = *after.axes;
    for (int c = 0; c < AxisParameters::NumChannels; ++c)
        if (AxisZeroDiffers(a.Axis[c], b.Axis[c]))
            return true;
    if (a.AxisConfig != b.AxisConfig || a.GantryConfig != b.GantryConfig || a.GantryHomeMode != b.GantryHomeMode)
        return true;
    // Two axes with equal parameters can trade places unnoticed by the channel loop above; their
    // names per slot show it.
    for (int slot = 0; slot < AxisMapping::NumSlots; ++slot)
        if (before.mapping->GetNameOfAxis(slot) != after.mapping->GetNameOfAxis(slot))
            return true;
    return before.general->MachineType != after.general->MachineType ||
           before.general->ControllerAdr != after.general->ControllerAdr;
}
