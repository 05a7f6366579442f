#pragma once

#include <cstdint>

// The Modbus register model as the mapping sees it. Keys are IoPin::GetModbusKey.
// Without a bound model, Modbus pins are kept and shown but read as false.
class ModbusRegisters {
public:
    virtual ~ModbusRegisters() = default;
    // access 0 read, 1 write
    virtual bool HasRegister(int device, int reg, int access) const = 0;
    virtual void ClearSchedule() = 0;
    // Queues a read register for cyclic reading.
    virtual void ScheduleRead(uint32_t key) = 0;
    // Last value read of one bit of a read register.
    virtual bool GetBit(uint32_t key, int bit) const = 0;
    // Last value read of a whole read register; false when there is none.
    virtual bool GetValue(uint32_t key, uint32_t& value) const = 0;
    // Queues a write of one bit of a write register.
    virtual void ScheduleWrite(uint32_t key, int bit, bool on) = 0;
    // One exchange of the schedule, run by the I/O poll.
    virtual void Poll() = 0;
    // Without devices there is nothing to exchange.
    virtual int GetNumDevices() const = 0;
    // The serial line's data rate, which the module is told when the exchange starts.
    virtual int GetBaudrate() const = 0;
};
