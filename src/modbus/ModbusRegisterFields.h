#pragma once

#include "modbus/ModbusRegisterForm.h"

#include <string>

class Modbus;

// The register dialog's texts. Addresses and numbers follow the model's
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
    // Refuses (form untouched) an address outside 1..255 or a number outside
    // 0..65535, so a field the validator has not yet corrected never stores
    // address 0 or an alias. The interval is clamped; no number reads as 0.
    bool ToForm(const Modbus& modbus, ModbusRegisterForm& form) const;

    static int ParseInterval(const std::string& text);
};
