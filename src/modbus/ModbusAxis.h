#pragma once

#include <cstdint>

// The Modbus position register of one axis and how the axis is stepped
// (0 incremental, 1 single-turn and 2 multi-turn absolute over Modbus).
struct ModbusAxis {
    int32_t deviceAddress = 0;
    int32_t positionRegister = 0;
    int32_t stepMode = 0;
};
