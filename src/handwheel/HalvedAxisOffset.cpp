/*
 * Halves the axis in work space and adds the machine-space difference to its offset alone: with a
 * plain shift, machine 10 at offset 0 gets offset 5.
 */
#include "handwheel/HalvedAxisOffset.h"

AxisVector HalvedAxisOffset(const AxisVector& machine, const AxisVector& offset, int axis,
                            const std::function<AxisVector(const AxisVector&)>& machineToWork,
                            const std::function<AxisVector(const AxisVector&)>& workToMachine)
{
    AxisVector work = machineToWork(machine);
    work[axis] *= 0.5;
    const AxisVector shift = machine - workToMachine(work);
    AxisVector result = offset;
    result[axis] += shift[axis];
    return result;
}
