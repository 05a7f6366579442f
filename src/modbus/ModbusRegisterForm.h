#pragma once

#include <string>

// The values the register dialog shows and hands back.
struct ModbusRegisterForm {
    int deviceAddress = 1;
    std::string deviceName;
    int number = 0;
    std::string registerName;
    int interval = 200;
    bool write = false;
    bool is32 = false;
};
