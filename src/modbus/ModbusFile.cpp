/*
 * Moves the Modbus model to and from a parameter file: line settings, devices, registers and axis
 * assignments. Lists are stored as indexed keys plus a count, so one register is spread over
 * RegAdr, RegNum, RegName and the other Reg keys at the same index. Load has to read the devices
 * before the registers, because a register is attached to a device already in the model. Load and
 * Save hold the model's mutex while they touch it, and SaveTable also holds the file's guard
 * around the whole rewrite.
 */
#include "modbus/Modbus.h"

#include "modbus/ModbusDevice.h"
#include "modbus/ModbusRegister.h"
#include "parameters/ParaFile.h"
#include "parameters/Parameters.h"

#include <algorithm>

namespace {

int PlainInt(ParaFile& file, const char* key, int fallback)
{
    // The returned flag decides, so a failed read yields the fallback whatever the reader left in
    // value.
    int32_t value = fallback;
    return Parameters::GetInt(file, key, value) ? value : fallback;
}

int IndexedInt(ParaFile& file, const char* stem, int index, int fallback)
{
    int32_t value = fallback;
    return Parameters::GetIndexedInt(file, stem, index, value) ? value : fallback;
}

std::string IndexedText(ParaFile& file, const char* stem, int index)
{
    std::string value;
    Parameters::GetRawString(file, Parameters::MakeIndexedKey(stem, index), value);
    return value;
}

void SetIndexedText(ParaFile& file, const char* stem, int index, const std::string& value)
{
    Parameters::SetRawString(file, Parameters::MakeIndexedKey(stem, index), value);
}

// Unsaved intervals read as a tenth of a second.
constexpr int kDefaultInterval = 100;

} // namespace

void Modbus::Load(ParaFile& file)
{
    int32_t baud = 0;
    int32_t timeout = 0;
    bool hex = true;
    int32_t keep = 0;
    const bool hasBaud = Parameters::GetInt(file, "Baudrate", baud);
    const bool hasTimeout = Parameters::GetInt(file, "Timeout", timeout);
    if (!Parameters::GetBool(file, "DisplayHex", hex))
        hex = true;
    // Save writes no KeepExisting key, so a table made by SaveTable replaces the model on loading;
    // only a file that sets the key to nonzero is merged into it.
    const bool keepExisting = Parameters::GetInt(file, "KeepExisting", keep) && keep != 0;

    std::lock_guard<std::mutex> lock(m_mutex);
    // A baud rate below 9600 is raised, so 4800 becomes 9600; a missing, zero or negative timeout
    // becomes 100.
    m_baud = hasBaud && baud >= 9600 ? baud : 9600;
    m_timeout = hasTimeout && timeout > 0 ? timeout : 100;
    m_displayHex = hex;
    if (!keepExisting)
        ClearLocked();

    const int numDevices = std::max(0, PlainInt(file, "NumDevices", 0));
    for (int i = 0; i < numDevices; ++i) {
        const int address = IndexedInt(file, "DevAdr", i, 0);
        if (ClampAddress(address) == 0)
            continue;
        // A device that is already there, kept or from an earlier row, is reused and only takes
        // the new name, so its registers stay attached.
        ModbusDevice* device = FindDeviceLocked(address);
        if (device == nullptr) {
            device = new ModbusDevice;
            device->m_address = static_cast<uint8_t>(address);
            m_devices[address] = device;
        }
        device->m_name = IndexedText(file, "DevName", i);
    }

    const int numRegisters = std::max(0, PlainInt(file, "NumRegisters", 0));
    for (int i = 0; i < numRegisters; ++i) {
        const int address = IndexedInt(file, "RegAdr", i, 0);
        // A register row whose device is not in the model is dropped, since each register created
        // here needs an owner.
        ModbusDevice* device = ClampAddress(address) != 0 ? FindDeviceLocked(address) : nullptr;
        if (device == nullptr)
            continue;
        const int number = IndexedInt(file, "RegNum", i, 0);
        const bool write = IndexedInt(file, "RegWrite", i, 0) != 0;
        // Device 1, register 16 gives 131104 for reading and 131105 for writing, so both can exist
        // side by side. When a key is already taken, the register in the model stays and the row
        // is ignored.
        const uint32_t key = ModbusRegister::MakeKey(address, number, write);
        if (FindRegisterLocked(key) != nullptr)
            continue;
        auto* reg = new ModbusRegister;
        reg->m_number = static_cast<uint16_t>(number);
        reg->m_name = IndexedText(file, "RegName", i);
        reg->m_interval = std::clamp(IndexedInt(file, "RegInterval", i, kDefaultInterval), 0, kMaxInterval);
        reg->m_write = write;
        reg->m_is32 = IndexedInt(file, "RegSize", i, 0) != 0;
        reg->m_device = device;
        ++device->m_count;
        m_registers[key] = reg;
    }

    for (int axis = 0; axis < kAxes; ++axis) {
        ModbusAxis& a = m_axes[static_cast<size_t>(axis)];
        // The current value is the fallback, so a file without axis keys leaves the setting as it
        // is at this point.
        a.stepMode = IndexedInt(file, "AxisStepMode", axis, a.stepMode);
        a.deviceAddress = IndexedInt(file, "AxisDevAdr", axis, a.deviceAddress);
        a.positionRegister = IndexedInt(file, "AxisPosReg", axis, a.positionRegister);
    }
}

void Modbus::Save(ParaFile& file) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Parameters::SetInt(file, "Baudrate", m_baud);
    Parameters::SetInt(file, "Timeout", m_timeout);
    Parameters::SetBool(file, "DisplayHex", m_displayHex);
    int index = 0;
    for (const auto& [address, device] : m_devices) {
        Parameters::SetIndexedInt(file, "DevAdr", index, address);
        SetIndexedText(file, "DevName", index, device->m_name);
        ++index;
    }
    // The count is written after the loop, when index equals the number of rows stored.
    Parameters::SetInt(file, "NumDevices", index);
    index = 0;
    for (const auto& [key, reg] : m_registers) {
        Parameters::SetIndexedInt(file, "RegNum", index, reg->m_number);
        SetIndexedText(file, "RegName", index, reg->m_name);
        Parameters::SetIndexedInt(file, "RegAdr", index, reg->GetDeviceAddress());
        Parameters::SetIndexedInt(file, "RegInterval", index, reg->m_interval);
        Parameters::SetIndexedInt(file, "RegWrite", index, reg->m_write ? 1 : 0);
        Parameters::SetIndexedInt(file, "RegSize", index, reg->m_is32 ? 1 : 0);
        ++index;
    }
    Parameters::SetInt(file, "NumRegisters", index);
    for (int axis = 0; axis < kAxes; ++axis) {
        const ModbusAxis& a = m_axes[static_cast<size_t>(axis)];
        Parameters::SetIndexedInt(file, "AxisStepMode", axis, a.stepMode);
        Parameters::SetIndexedInt(file, "AxisDevAdr", axis, a.deviceAddress);
        Parameters::SetIndexedInt(file, "AxisPosReg", axis, a.positionRegister);
    }
}

bool Modbus::SaveTable(ParaFile& file) const
{
    // The guard spans clearing, filling and writing, so another holder of it never sees a
    // half-filled table. Save takes the model's mutex inside it; taking the two in the opposite
    // order elsewhere could deadlock.
    std::lock_guard<std::mutex> guard(file.Guard());
    file.Clear();
    Save(file);
    return file.Write();
}
