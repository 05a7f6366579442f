/*
 * Turns the dialog's button presses into changes of the Modbus model. Run fills the register form,
 * shows it and remembers its values for the next Add; AddRegister and EditRegister repeat it until
 * the input is accepted or the operator gives up. They touch the model only after the address and
 * clash checks, so a cancel leaves it as it was. The Outcome tells the dialog what to refill.
 */
#include "modbus/ModbusEditor.h"

#include "modbus/Modbus.h"
#include "modbus/ModbusDevice.h"
#include "modbus/ModbusRegister.h"

#include <iterator>
#include <utility>

ModbusEditor::ModbusEditor(Modbus& modbus, RunForm runForm, AskMove askMove, AskConflict askConflict)
    : m_modbus(modbus), m_runForm(std::move(runForm)), m_askMove(std::move(askMove)),
      m_askConflict(std::move(askConflict))
{}

int ModbusEditor::BaudIndex(int baud)
{
    for (int i = 0; i < static_cast<int>(std::size(kBaudRates)); ++i)
        if (kBaudRates[i] == baud)
            return i;
    return 2;
}

int ModbusEditor::BaudFromIndex(int index)
{
    return index >= 0 && index < static_cast<int>(std::size(kBaudRates)) ? kBaudRates[index] : 19200;
}

bool ModbusEditor::Run(FormMode mode, uint32_t selectedKey, ModbusRegisterForm& values)
{
    // Again skips the filling, so rejected input comes back as typed. Otherwise the selected
    // register supplies the values, even for Add; the defaults serve only an Add without one.
    if (mode != FormMode::Again) {
        if (const ModbusRegister* reg = m_modbus.FindRegister(selectedKey); reg != nullptr) {
            values.deviceAddress = reg->GetDeviceAddress();
            values.deviceName = reg->GetDevice()->GetName();
            values.number = reg->GetRegisterNumber();
            values.registerName = reg->GetName();
            values.interval = reg->GetPollInterval();
            values.write = reg->IsWrite();
            values.is32 = reg->Is32Bit();
        } else if (mode == FormMode::Add) {
            values.deviceAddress = m_defaults.deviceAddress;
            values.deviceName = m_defaults.deviceName;
            values.interval = m_defaults.interval;
            values.write = m_defaults.write;
            values.is32 = m_defaults.is32;
        }
    }
    // The form works on a copy, so what was typed before a Cancel does not reach the caller.
    ModbusRegisterForm shown = values;
    const bool ok = m_runForm(mode, shown);
    if (ok)
        values = shown;
    // The next Add starts from where this run ended, OK or not.
    m_defaults.deviceAddress = values.deviceAddress;
    m_defaults.deviceName = values.deviceName;
    m_defaults.interval = values.interval;
    m_defaults.write = values.write;
    m_defaults.is32 = values.is32;
    return ok;
}

ModbusEditor::Outcome ModbusEditor::AddRegister(uint32_t selectedKey)
{
    ModbusRegisterForm values;
    values.number = 0;
    bool ok = Run(FormMode::Add, selectedKey, values);
    while (ok) {
        if (!ValidAddress(values.deviceAddress)) {
            ok = Run(FormMode::Again, 0, values);
            continue;
        }
        if (!m_modbus.HasRegister(values.deviceAddress, values.number, values.write)) {
            m_modbus.AddRegister(values.deviceAddress, values.deviceName, values.number, values.registerName,
                                 values.interval, values.write, values.is32);
            return {true, true, values.deviceAddress};
        }
        if (!m_askConflict())
            break;
        ok = Run(FormMode::Again, 0, values);
    }
    return {};
}

ModbusEditor::Outcome ModbusEditor::EditRegister(uint32_t key)
{
    ModbusRegisterForm values;
    bool ok = m_modbus.FindRegister(key) != nullptr && Run(FormMode::Edit, key, values);
    while (ok) {
        // Looked up anew in each round, because the form has run in between and the register may
        // be gone.
        ModbusRegister* reg = m_modbus.FindRegister(key);
        if (reg == nullptr)
            break;
        if (!ValidAddress(values.deviceAddress)) {
            ok = Run(FormMode::Again, 0, values);
            continue;
        }
        const int oldAddress = reg->GetDeviceAddress();
        const int oldNumber = reg->GetRegisterNumber();
        const bool oldWrite = reg->IsWrite();
        bool deviceChanged = values.deviceAddress != oldAddress;
        const bool keyChanged = values.number != oldNumber || values.write != oldWrite;
        // The question comes up only if no device has the new address yet. Yes renumbers the whole
        // device, No takes just this register there.
        const bool move = deviceChanged && m_modbus.FindDevice(values.deviceAddress) == nullptr && m_askMove();
        // A moving device takes its registers along, so its own registers are what can clash.
        const int clashAddress = move ? oldAddress : values.deviceAddress;
        // An unchanged key is not checked, since it would clash with the edited register itself.
        // Moving device 3 to 7 while changing number 10 to 12 looks for 12 on device 3.
        if ((keyChanged || (deviceChanged && !move)) &&
            m_modbus.HasRegister(clashAddress, values.number, values.write)) {
            if (!m_askConflict())
                break;
            ok = Run(FormMode::Again, 0, values);
            continue;
        }
        if (move) {
            m_modbus.ChangeDeviceAddress(m_modbus.FindDevice(oldAddress), values.deviceAddress);
            deviceChanged = false;
        }
        // Read after the move, because the old register must be removed at the address it has now:
        // 7 if device 3 moved to 7, else still 3.
        const int currentAddress = reg->GetDeviceAddress();
        m_modbus.AddRegister(values.deviceAddress, values.deviceName, values.number, values.registerName,
                             values.interval, values.write, values.is32);
        // Removed only after the add: a device is deleted with its last register, so the other
        // order could lose it. If nothing in the key changed, the add used the same key and a
        // removal would discard the edit.
        if (keyChanged || deviceChanged)
            m_modbus.RemoveRegister(currentAddress, oldNumber, oldWrite);
        return {true, move || deviceChanged, 0};
    }
    return {};
}

ModbusEditor::Outcome ModbusEditor::EditDevice(int address, int newAddress, const std::string& name)
{
    ModbusDevice* device = m_modbus.FindDevice(address);
    if (device == nullptr)
        return {};
    m_modbus.RenameDevice(device, name);
    // A taken or invalid address is ignored; the rename stands.
    if (newAddress != address && ValidAddress(newAddress) && m_modbus.FindDevice(newAddress) == nullptr)
        m_modbus.ChangeDeviceAddress(device, newAddress);
    // Read back from the device, so the right row is selected whether or not the new address was
    // taken.
    return {true, true, device->GetAddress()};
}

ModbusEditor::Outcome ModbusEditor::CopyDevice(int address)
{
    const ModbusDevice* device = m_modbus.FindDevice(address);
    // Valid addresses run from 1 to 255, so 255 devices leave none free for a copy.
    if (device == nullptr || m_modbus.GetNumDevices() >= 255)
        return {};
    const int target = m_modbus.GetFreeDeviceAddress();
    if (!m_modbus.CopyDevice(device, target))
        return {};
    return {true, true, target};
}
