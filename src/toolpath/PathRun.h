#pragma once

#include <cstdint>

#include "toolpath/DrawState.h"

// Consecutive vertices of one list drawn with one state in one call: a
// line strip while every segment starts where the one before ended, else
// separate lines (two vertices a segment).
struct PathRun {
    uint32_t first = 0; // vertex index
    uint32_t count = 0; // vertices
    bool strip = true;
    DrawState state;

    uint32_t SegmentCount() const { return strip ? (count > 0 ? count - 1 : 0) : count / 2; }
};
