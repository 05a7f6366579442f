#pragma once

#include <string>
#include <vector>

class AxisMapping;
class IoMapping;
class IoPin;

// One row of the input or output list of the configuration dialog.
struct IoListRow {
    std::string signal;      // "I12" / "O104"
    std::string pin;         // pin text, "0" when unassigned
    std::string polarity;    // inputs only: "-" inverted, "+" otherwise
    std::string description; // signal name
    std::string module;      // module number, "MB: 0A" for a Modbus device, or empty
    int number = 0;          // signal number
    int slot = 0;            // outputs: pin slot within the signal
};

// The rows the lists show, built from the mapping in signal order.
class IoListRows {
public:
    // The "Module" column is shown with more than one module or any Modbus device.
    static bool ShowsModuleColumn(const IoMapping& mapping, int modbusDevices);
    static std::vector<IoListRow> Inputs(const IoMapping& mapping, const AxisMapping& axes);
    // One row for each output's first slot, then one per further assigned slot.
    static std::vector<IoListRow> Outputs(const IoMapping& mapping);
    // Text of a Modbus device in the module column.
    static std::string ModbusDeviceText(int device);
};
