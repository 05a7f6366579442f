#pragma once

#include <cstdint>
#include <string>

class IoModuleBase;

// Where a signal lives: a module pin (global pin number), a logic-array net or
// one bit of a Modbus register.
class IoPin {
public:
    enum Kind : int32_t { None = 0, Module = 1, Net = 2, Modbus = 3 };

    IoPin() = default;
    IoPin(int32_t kind, int32_t number, int32_t device, int32_t reg, int32_t bit)
        : m_kind(kind), m_number(number), m_device(device), m_register(reg), m_bit(bit)
    {}
    virtual ~IoPin() = default;
    IoPin(const IoPin&) = default;
    IoPin& operator=(const IoPin&) = default;

    static IoPin ModulePin(int32_t globalPin) { return IoPin(Module, globalPin, 0, 0, 0); }
    static IoPin NetPin(int32_t net) { return IoPin(Net, net, 0, 0, 0); }
    static IoPin ModbusBit(int32_t device, int32_t reg, int32_t bit) { return IoPin(Modbus, 0, device, reg, bit); }

    // Global pin 0 is no pin; nets and Modbus bits always count as assigned.
    bool IsAssigned() const { return m_kind > Module || m_number != 0; }
    bool IsModulePin() const { return m_kind == Module; }
    bool IsNet() const { return m_kind == Net; }
    bool IsModbus() const { return m_kind == Modbus; }
    int32_t GetKind() const { return m_kind; }
    int32_t GetPin() const { return m_number; }
    int32_t GetNet() const { return m_number; }
    int32_t GetDevice() const { return m_device; }
    int32_t GetRegister() const { return m_register; }
    int32_t GetBit() const { return m_bit; }

    // Register key of the Modbus model: device << 17 | register << 1 | access (1 write).
    uint32_t GetModbusKey(int access) const;

    // Pins of different kinds, and two unset pins, never compare equal.
    bool operator==(const IoPin& other) const;
    bool operator!=(const IoPin& other) const { return !(*this == other); }

    // As shown in lists; `module` holds the global number of a module pin
    // (null: none of the list does, an empty text).
    std::string GetText(const IoModuleBase* module) const;

private:
    int32_t m_kind = None;
    int32_t m_number = 0;
    int32_t m_device = 0;
    int32_t m_register = 0;
    int32_t m_bit = 0;
};
