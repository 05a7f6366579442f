#pragma once

#include <cstdint>
#include <string>

// One Modbus slave on the module's serial line. The count is the number of
// registers that refer to it; the model deletes the device when it drops to 0.
class ModbusDevice {
public:
    int GetAddress() const { return m_address; }
    const std::string& GetName() const { return m_name; }
    int GetRegisterCount() const { return m_count; }
    bool IsFaulted() const { return m_faulted; }

private:
    friend class Modbus;

    std::string m_name;
    uint8_t m_address = 0;
    int32_t m_count = 0;
    // Batches in a row in which the device gave no valid reply; once faulted
    // its registers hold no current value until it answers again.
    int m_failures = 0;
    bool m_faulted = false;
};
