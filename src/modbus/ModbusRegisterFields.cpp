/*
 * Turns the register form's values into dialog texts; the model formats address and number, so
 * both follow its display base, while names and flags pass through unchanged.
 */
#include "modbus/ModbusRegisterFields.h"

#include "modbus/Modbus.h"

ModbusRegisterFields ModbusRegisterFields::FromForm(const Modbus& modbus, const ModbusRegisterForm& form)
{
    ModbusRegisterFields fields;
    fields.deviceAddress = modbus.FormatNumber(form.deviceAddress, 2);
    fields.deviceName = form.deviceName;
    fields.number = modbus.FormatNumber(form.number, 4);
    fields.registerName = form.registerName;
    fields.interval = std::to_string(form.interval);
    fields.write = form.write;
    fields.is32 = form.is32;
    return fields;
}
