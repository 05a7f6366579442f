#pragma once

#include <cstdint>

// The torch-height control setup of one controller (DoriVozevu::SetThc), in
// the order of the controller's command.
struct ThcSettings {
    bool on = false;
    int axis = 0; // torch axis channel 0..5
    double gain = 1.0;
    double setVoltage = 0.0;   // before the divider
    double deadBand = 0.0;     // volts, before the divider
    int32_t lowerLimit = 0;    // counts
    int32_t upperLimit = 0;    // counts, above the lower limit
    int32_t acceleration = 50; // 50 or more
    double velocity = 0.0;     // > 0
    uint8_t autoMode = 0;
    bool inverted = false;
    double divider = 1.0; // voltage divider, > 0
};
