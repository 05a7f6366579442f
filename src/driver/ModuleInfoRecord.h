#pragma once

#include <cstdint>

// What the driver facade hands out about one module (DoriVozevu::GetModuleInfo).
// Callers may ask for a prefix of it, so the field order is part of the interface.
struct ModuleInfoRecord {
    uint32_t handle = 0;     // module handle, 0 = none
    char sw[16] = {};        // software text, not terminated when it fills all 16
    char hw[16] = {};        // hardware text
    char name[64] = {};      // first 64 characters of the module name
    uint8_t mac[6] = {};     // module MAC
    int32_t state = 0;       // STAT_ value of the command channel
    uint32_t bufferSize = 0; // command buffer entries of the module (512)
    char device[64] = {};    // adapter the module answered on
};
