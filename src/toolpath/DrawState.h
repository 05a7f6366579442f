#pragma once

#include <cstdint>

// Everything that differs between runs of one list: the draw call of a run
// sets all of it, so no state carries over from one run to the next.
struct DrawState {
    bool lit = true; // lit with the list's material; else unlit in colour
    float rgb[3] = {0, 0, 0};
    int stippleFactor = 0; // 0: solid
    uint16_t stipplePattern = 0xFFFF;

    bool operator==(const DrawState& o) const
    {
        return lit == o.lit && rgb[0] == o.rgb[0] && rgb[1] == o.rgb[1] && rgb[2] == o.rgb[2] &&
               stippleFactor == o.stippleFactor && stipplePattern == o.stipplePattern;
    }
};
