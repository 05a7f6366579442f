/*
 * Decides whether an entry may open and turns the entered reading into an offset, shifting the old
 * total by the machine distance between the present position and the wanted one.
 */
#include "coordinates/CoordinateEntry.h"

#include "coordinates/Transformation.h"

namespace CoordinateEntry {

bool MayOpen(bool hasRight, bool programRunning, int currentOffset)
{
    return hasRight && !programRunning && currentOffset >= 1;
}

std::optional<AxisVector> NewOffset(const Transformation& transformation, const AxisVector& machine, int channel,
                                    double value, bool relative, bool inchLinear)
{
    if (channel < 0 || channel >= AxisVector::Size)
        return std::nullopt;
    if (inchLinear)
        value *= 25.4;
    const AxisVector work = transformation.MachineToWork(machine);
    AxisVector target = work;
    target[channel] = relative ? work[channel] + value : value;
    // With a pure shift of 10, machine 30 reads 20; entering 5 maps back to machine 15, so the
    // offset becomes 10 + (30 - 15) = 25.
    return transformation.GetTotalOffset() + (machine - transformation.WorkToMachine(target));
}

} // namespace CoordinateEntry
