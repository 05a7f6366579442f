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

private:
    friend class Modbus;

    std::string m_name;
    uint8_t m_address = 0;
    int32_t m_count = 0;
};
