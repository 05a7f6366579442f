#pragma once

#include <cstdint>

#include "toolpath/DrawState.h"

// Consecutive line vertices of one list drawn with one state in one call.
struct PathRun {
    uint32_t first = 0; // vertex index
    uint32_t count = 0; // vertices, two per segment
    DrawState state;
};
