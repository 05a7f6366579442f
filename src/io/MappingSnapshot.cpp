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
    if (pin.IsModulePin() && pin.IsAssigned() && in->m_module != nullptr)
        raw = in->m_module->IsInputBitSet(in->m_module->InputBitOfPin(pin.GetPin() - in->m_module->GetBasePin()));
    else if (pin.IsNet())
        raw = nets != nullptr && nets->GetNet(pin.GetNet());
    else if (pin.IsModbus())
        raw = modbus != nullptr && modbus->GetBit(pin.GetModbusKey(0), pin.GetBit());
    return raw != in->m_invert;
}
