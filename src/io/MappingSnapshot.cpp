/*
 * Answers questions about inputs by following a signal's pin to a module bit, a net or a Modbus
 * register. The net array and the register model may be null, and such a source then counts as off
 * or zero.
 */
#include "io/MappingSnapshot.h"

#include "driver/IoModuleBase.h"
#include "io/LogicArray.h"
#include "io/ModbusRegisters.h"

bool MappingSnapshot::ReadInput(int n, const LogicArray* nets, const ModbusRegisters* modbus) const
{
    const InputSignal* in = GetInput(n);
    if (in == nullptr)
        return false;
    bool raw = false;
    const IoPin& pin = in->m_pin;
    // The module counts pins from its own base: pin 37 on a module with base 32 is looked up as
    // pin 5.
    if (pin.IsModulePin() && pin.IsAssigned() && in->m_module != nullptr)
        raw = in->m_module->IsInputBitSet(in->m_module->InputBitOfPin(pin.GetPin() - in->m_module->GetBasePin()));
    else if (pin.IsNet())
        raw = nets != nullptr && nets->GetNet(pin.GetNet());
    else if (pin.IsModbus())
        raw = modbus != nullptr && modbus->GetBit(pin.GetModbusKey(0), pin.GetBit());
    return raw != in->m_invert;
}

double MappingSnapshot::ReadAnalog(int n, const ModbusRegisters* modbus) const
{
    const InputSignal* in = GetInput(n);
    uint32_t value = 0;
    // GetValue stands last because it needs the null check before it, and it fills the value
    // scaled below.
    if (in == nullptr || !in->m_hasRange || !in->m_pin.IsModbus() || modbus == nullptr ||
        !modbus->GetValue(in->m_pin.GetModbusKey(0), value))
        return 0.0;
    // A 32-bit register carries a signed value; a 16-bit one stays 0..65535.
    return in->Scale(static_cast<int32_t>(value));
}

bool MappingSnapshot::IsInputUnwired(int n) const
{
    const InputSignal* in = GetInput(n);
    if (in == nullptr || in->m_pin.IsNet() || in->m_pin.IsModbus())
        return false;
    return !in->m_pin.IsAssigned() || in->m_module == nullptr;
}
