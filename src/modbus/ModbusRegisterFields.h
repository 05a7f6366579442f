#pragma once

#include "modbus/ModbusRegisterForm.h"

#include <string>

class Modbus;

// The texts the register dialog shows (its checks read them back). Addresses and numbers follow the model's
// display base; the interval is always decimal.
struct ModbusRegisterFields {
    std::string deviceAddress;
    std::string deviceName;
    std::string number;
    std::string registerName;
    std::string interval;
    bool write = false;
    bool is32 = false;

    static ModbusRegisterFields FromForm(const Modbus& modbus, const ModbusRegisterForm& form);
};
