/*
 * Gives a register its device's address, or 0 without a device.
 */
#include "modbus/ModbusRegister.h"

#include "modbus/ModbusDevice.h"

int ModbusRegister::GetDeviceAddress() const
{
    return m_device != nullptr ? m_device->GetAddress() : 0;
}
