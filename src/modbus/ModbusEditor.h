#pragma once

#include "modbus/ModbusRegisterForm.h"

#include <cstdint>
#include <functional>
#include <string>

class Modbus;
class ModbusRegister;

// The device and register editing of the Modbus configuration dialog, without
// any window: the register dialog and both questions are injected, so the
// dialog only shows rows and forwards button presses.
class ModbusEditor {
public:
    enum class FormMode { Edit, Add, Again };
    // Shows the register dialog filled with the values; true on OK, values read back.
    using RunForm = std::function<bool(FormMode mode, ModbusRegisterForm& values)>;
    // "Move all registers of the device?" true for Yes.
    using AskMove = std::function<bool()>;
    // "Register exists already"; true for OK (edit again), false for Cancel.
    using AskConflict = std::function<bool()>;

    struct Outcome {
        bool changed = false;        // the model was changed
        bool devicesChanged = false; // the device list must be refilled
        int selectDevice = 0;        // device row to select afterwards, 0 for none
    };

    ModbusEditor(Modbus& modbus, RunForm runForm, AskMove askMove, AskConflict askConflict);

    // The data rates the dialog offers, in choice order.
    static constexpr int kBaudRates[] = {9600, 19200, 38400, 57600, 115200, 230400};
    // A rate not offered shows as 38400; a selection not offered means 19200.
    static int BaudIndex(int baud);
    static int BaudFromIndex(int index);

    const ModbusRegisterForm& GetAddDefaults() const { return m_defaults; }

    // selectedKey: the selected register row's key, or 0 for none.
    Outcome AddRegister(uint32_t selectedKey);
    Outcome EditRegister(uint32_t key);

    // Renames the device and moves it to newAddress when that one is free.
    Outcome EditDevice(int address, int newAddress, const std::string& name);
    // Copies the device with its registers to the lowest free address.
    Outcome CopyDevice(int address);

private:
    bool Run(FormMode mode, uint32_t selectedKey, ModbusRegisterForm& values);
    static bool ValidAddress(int address) { return address >= 1 && address <= 255; }

    Modbus& m_modbus;
    RunForm m_runForm;
    AskMove m_askMove;
    AskConflict m_askConflict;
    ModbusRegisterForm m_defaults;
};
