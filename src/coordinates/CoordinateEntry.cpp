#include "coordinates/CoordinateEntry.h"

#include "coordinates/Transformation.h"
#include "foundation/NumberText.h"

namespace CoordinateEntry {

bool MayOpen(bool hasRight, bool programRunning, int currentOffset)
{
    return hasRight && !programRunning && currentOffset >= 1;
}

std::optional<AxisVector> NewOffset(const Transformation& transformation, const AxisVector& machine, int channel,
                                    const std::string& text, bool relative, bool inchLinear)
{
    std::string copy = text;
    double value = 0;
    if (channel < 0 || channel >= AxisVector::Size || !Utils::ParseDouble(copy, &value))
        return std::nullopt;
    if (inchLinear)
        value *= 25.4;
    const AxisVector work = transformation.MachineToWork(machine);
    AxisVector target = work;
    target[channel] = relative ? work[channel] + value : value;
    return transformation.GetTotalOffset() + (machine - transformation.WorkToMachine(target));
}

} // namespace CoordinateEntry
