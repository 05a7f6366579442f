#pragma once

#include "interpreter/StateChangeList.h"

#include <cstdint>

// What the machine does from one module reference on.
struct TraceEntry {
    uint16_t ref = 0;
    int line = 0;
    double value = 0.0; // path speed in force, units per second
    StateChangeList changes;
};
