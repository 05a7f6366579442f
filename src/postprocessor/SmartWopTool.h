#pragma once

// One tool definition read from a SmartWOP drawing.
struct SmartWopTool {
    int toolNumber = 0;
    double diameter = 0;
    double AB = 0, AE = 0, ZF = 0, ZP = 0, ZW = 0, FM = 0, FZ = 0, S = 0;
    bool error = false;
};
