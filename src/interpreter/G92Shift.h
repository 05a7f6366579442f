#pragma once

#include "foundation/AxisVector.h"

// A G92 shift and the work offset it belongs to (1..6 for G54..G59, 0: none).
struct G92Shift {
    int workOffset = 0;
    AxisVector shift;
};
