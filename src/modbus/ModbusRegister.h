#pragma once

#include <atomic>
#include <cstdint>
#include <string>

class ModbusDevice;

// One holding register (or 32-bit pair) of a device, read cyclically or
// written on change. The value is atomic: the back-end reads it without the
// model's lock while the exchange stores replies.
class ModbusRegister {
public:
    // device << 17 | number << 1 | write: key order is device, number, read before write.
    static uint32_t MakeKey(int address, int number, bool write)
    {
        return (static_cast<uint32_t>(address) & 0xFFu) << 17 | (static_cast<uint32_t>(number) & 0xFFFFu) << 1 |
               (write ? 1u : 0u);
    }

    uint32_t GetKey() const { return MakeKey(GetDeviceAddress(), m_number, m_write); }
    int GetDeviceAddress() const;
    const ModbusDevice* GetDevice() const { return m_device; }
    const std::string& GetName() const { return m_name; }
    int GetRegisterNumber() const { return m_number; }
    int GetPollInterval() const { return m_interval; }
    bool IsWrite() const { return m_write; }
    bool Is32Bit() const { return m_is32; }
    uint32_t GetValue() const { return m_value.load(std::memory_order_acquire); }
    bool IsQueued() const { return m_queued; }
    int32_t GetDueTick() const { return static_cast<int32_t>(m_due); }

private:
    friend class Modbus;

    std::string m_name;
    ModbusDevice* m_device = nullptr;
    uint16_t m_number = 0;
    std::atomic<uint32_t> m_value{0};
    int32_t m_interval = 0;
    uint32_t m_due = 0;
    bool m_write = false;
    bool m_queued = false;
    bool m_is32 = false;
    // A write of the current value has not been confirmed by the device.
    bool m_unconfirmed = false;
    int m_retries = 0;
};
