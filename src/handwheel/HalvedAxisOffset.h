#pragma once

#include "foundation/AxisVector.h"

#include <functional>

// The work offset under which axis reads half of what it reads now, the other
// axes keeping their zero: the half key of the cable pendant.
AxisVector HalvedAxisOffset(const AxisVector& machine, const AxisVector& offset, int axis,
                            const std::function<AxisVector(const AxisVector&)>& machineToWork,
                            const std::function<AxisVector(const AxisVector&)>& workToMachine);
