#pragma once

#include "foundation/AxisVector.h"

#include <cstdint>

// What the remote control's display and LEDs show of the machine.
struct RemoteDisplayState {
    AxisVector workPosition;   // per channel, in work coordinates (mm, degrees)
    bool inch = false;         // X, Y and Z are shown in inch
    bool axisNameUsed[6] = {}; // X, Y, Z, A, B, C present in the axis mapping
    int tool = 0;
    int workOffset = 0;     // 0 = G53, 1..6 = G54..G59, 7 = G5X, 8 = G92
    bool spindleOn = false; // M3 or M4
    bool coolantOn = false; // M7 or M8
    uint32_t modeBits = 0;  // the machine state's modal bits (M3, M4, M7, M8, G43, ...)
};
