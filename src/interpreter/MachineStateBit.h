#pragma once

// The bits of the machine state's mode word (saved as #939).
enum MachineStateBit : int {
    MsbSpindleCw = 0,       // M3
    MsbSpindleCcw = 1,      // M4
    MsbMistCoolant = 2,     // M7
    MsbFloodCoolant = 3,    // M8
    MsbRadiusCompLeft = 4,  // G41
    MsbRadiusCompRight = 5, // G42
    MsbToolLengthComp = 6,  // G43 (off with G49)
    MsbPathMode = 7,        // G64 (off with G61)
    MsbAllHomed = 9,
    MsbPenDown = 10,            // M14 / M15
    MsbInchUnits = 11,          // G20 (off with G21)
    MsbIncremental = 12,        // G91 (off with G90)
    MsbFeedOvrDisabled = 15,    // M50 P0
    MsbSpindleOvrDisabled = 16, // M51 P0
    MsbThcRequested = 17,       // M46 / M47
    MsbArcOk = 18,
    MsbSurfaceMapping = 19, // L49
    MsbScaling = 20,        // G51
    MsbRotation = 21,       // G68
    MsbStopDeferred = 22,   // M53 P0
};
