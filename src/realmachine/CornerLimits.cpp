/*
 * Gathers the corner-related settings and axis parameters into one plain struct, so that a whole
 * plan works with the same values.
 */
#include "realmachine/CornerLimits.h"

#include "parameters/AxisMapping.h"
#include "parameters/AxisParameters.h"
#include "parameters/GeneralSettings.h"
#include "parameters/MachineKinds.h"

#include <algorithm>

CornerLimits CornerLimits::FromSettings(bool blending)
{
    CornerLimits limits;
    // The named locals hold the snapshots for the whole function, because the references below
    // point into them.
    const auto generalSnapshot = TheGeneralSettings();
    const auto axesSnapshot = TheAxisParameters();
    const auto mapping = TheAxisMapping();
    const GeneralSettings& general = *generalSnapshot;
    const AxisParameters& axes = *axesSnapshot;
    limits.blending = blending;
    limits.maxStopAngle = general.MaxStopAngle;
    limits.maxBendAngle = general.MaxBendAngle;
    limits.cvAcceler = general.CvAcceler;
    limits.trajectTol = general.TrajectTol;
    for (int i = 0; i < AxisParameters::NumChannels; ++i) {
        // The largest axis velocity is only a starting value; per-axis jump limits reduce it
        // later. Velocities of 100, 250 and 80 give 250.
        limits.maxVelocity = std::max(limits.maxVelocity, axes.Axis[i].MaxVelocity);
        limits.maxJumpVel[i] = axes.Axis[i].MaxJumpVel;
    }
    limits.drumAxis = axes.DrumAxis;
    limits.drumCentre = axes.DrumPos;
    limits.twoAxisPairs = general.MachineType == MachineKinds::FoamCutter;
    limits.uChannel = mapping->GetChannelOfLetter('U');
    limits.vChannel = mapping->GetChannelOfLetter('V');
    return limits;
}
