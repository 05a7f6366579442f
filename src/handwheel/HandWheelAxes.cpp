/*
 * Collects the channels that are in use and flagged for the hand-wheel into the six slots, and
 * counts the filled ones.
 */
#include "handwheel/HandWheelAxes.h"

#include "parameters/AxisMapping.h"
#include "parameters/AxisParameters.h"

HandWheelAxes HandWheelAxes::Build(const AxisMapping& mapping, const AxisParameters& params, bool displayInch)
{
    HandWheelAxes axes;
    axes.feedPerUnit = displayInch ? 25.4 : 1.0;
    int slot = 0;
    // Ends once slot reaches 6, so a seventh flagged channel is left out.
    for (int k = 0; k < AxisParameters::NumChannels && slot < NumSlots; ++k) {
        if (!mapping.IsChannelUsed(k) || !params.Axis[k].HandwheelAxis)
            continue;
        const std::string name = mapping.GetChannelName(k);
        axes.letter[slot] = name.empty() ? ' ' : name[0];
        // The back-end maps character 176 to the display's own degree sign.
        if (AxisMapping::IsRotaryName(mapping.GetNameOfChannel(k)))
            axes.unit[slot] = "\xB0 ";
        else {
            axes.unit[slot] = displayInch ? "in" : "mm";
            axes.perUnit[slot] = displayInch ? 25.4 : 1.0;
        }
        axes.channel[slot] = k;
        ++slot;
    }
    return axes;
}

// Stops at the first channel of -1, which is correct only while Build fills the slots without
// gaps.
int HandWheelAxes::FilledSlots() const
{
    int n = 0;
    while (n < NumSlots && channel[n] >= 0)
        ++n;
    return n;
}
