/*
 * Packs a Modbus register into one integer key, compares pins by the fields their kind uses, and
 * formats a pin for lists.
 */
#include "io/IoPin.h"

#include "driver/IoModuleBase.h"
#include "foundation/FormatString.h"

uint32_t IoPin::GetModbusKey(int access) const
{
    // The bit number stays out of it, so bits of one register share a key: device 1, register 16,
    // write gives 131072 + 32 + 1 = 131105.
    return (static_cast<uint32_t>(m_device & 0xFF) << 17) | (static_cast<uint32_t>(m_register & 0xFFFF) << 1) |
           static_cast<uint32_t>(access & 1);
}

bool IoPin::operator==(const IoPin& other) const
{
    if (m_kind != other.m_kind || m_kind == None)
        return false;
    if (m_kind == Modbus)
        return m_device == other.m_device && m_register == other.m_register && m_bit == other.m_bit;
    return m_number == other.m_number;
}

std::string IoPin::GetText(const IoModuleBase* module) const
{
    if (!IsAssigned())
        return "0";
    switch (m_kind) {
    case Net:
        return FormatString("net #N%d", m_number);
    case Modbus:
        return FormatString("MB: %04X-%d", m_register, m_bit);
    case Module:
        return module != nullptr ? module->PinName(m_number - module->GetBasePin()) : std::string();
    default:
        return std::string();
    }
}
