/*
 * Keeps the Modbus devices and registers in two maps, devices by address and registers by key, and
 * the settings and axis mapping beside them. A device lives as long as registers point to it:
 * AddRegisterLocked creates it with its first register and ReleaseDevice deletes it with its last.
 * Methods ending in Locked, and ReleaseDevice and RekeyRegisters, expect the caller to hold
 * m_mutex. The mutex is not recursive, so code holding it must call these and not the public
 * methods. The queue and the batch hold plain pointers to registers, which have to go before a
 * register is deleted.
 */
#include "modbus/Modbus.h"

#include "foundation/NumberText.h"
#include "io/IoMapping.h"
#include "modbus/ModbusDevice.h"
#include "modbus/ModbusRegister.h"

#include <algorithm>

Modbus::Modbus(Clock& clock, ModbusLink* link) : m_clock(clock), m_link(link)
{
    m_queue.reserve(256);
}

Modbus::~Modbus()
{
    // No lock is taken, as no other thread may use the object once its destruction has begun.
    ClearLocked();
}

void Modbus::BindLink(ModbusLink* link)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_link = link;
}

void Modbus::AttachTo(IoMapping& mapping)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_mapping = &mapping;
    }
    // Called after the lock is released, so the mapping may call back into this object without a
    // deadlock.
    mapping.BindModbus(this);
}

int Modbus::GetBaudrate() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_baud;
}

void Modbus::SetBaudrate(int baud)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_baud = baud;
}

int Modbus::GetTimeout() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_timeout;
}

void Modbus::SetTimeout(int ms)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_timeout = ms;
}

bool Modbus::IsDisplayHex() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_displayHex;
}

void Modbus::SetDisplayHex(bool hex)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_displayHex = hex;
}

int Modbus::ParseNumber(const std::string& text) const
{
    int32_t value = 0;
    // IsDisplayHex takes the lock itself, so it must not be held here. The text "10" gives 16 with
    // the hexadecimal display and 10 without.
    const bool ok = IsDisplayHex() ? Utils::ParseHex(text, &value) : Utils::ParseInt(text, &value);
    return ok ? value : 0;
}

std::string Modbus::FormatNumber(int value, int digits) const
{
    return IsDisplayHex() ? Utils::IntToHexText(value, digits) : Utils::IntToText(value);
}

// ---------------------------------------------------------------- devices

int Modbus::ClampAddress(int address)
{
    // Nothing is moved to the nearest limit: 0 marks an address as unusable, so 256 gives 0 and
    // not 255.
    return address >= 1 && address <= 255 ? address : 0;
}

int Modbus::GetNumDevices() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_devices.size());
}

ModbusDevice* Modbus::FindDeviceLocked(int address) const
{
    // Only the low byte is looked up, so 257 would find device 1. Methods that create or move a
    // device check the range with ClampAddress first.
    const auto it = m_devices.find(address & 0xFF);
    return it != m_devices.end() ? it->second : nullptr;
}

ModbusDevice* Modbus::FindDevice(int address) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return FindDeviceLocked(address);
}

ModbusDevice* Modbus::GetNextDevice(const ModbusDevice* previous) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (previous == nullptr)
        return m_devices.empty() ? nullptr : m_devices.begin()->second;
    // The position is found again from the address of previous, which must therefore still exist.
    // Devices come in ascending address order.
    auto it = m_devices.find(previous->GetAddress());
    if (it == m_devices.end() || ++it == m_devices.end())
        return nullptr;
    return it->second;
}

int Modbus::GetFreeDeviceAddress() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (int address = 1; address <= 255; ++address)
        if (m_devices.count(address) == 0)
            return address;
    return -1;
}

bool Modbus::CopyDevice(const ModbusDevice* source, int address)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (source == nullptr || ClampAddress(address) == 0 || FindDeviceLocked(address) != nullptr)
        return false;
    // The registers are collected first, so the map is not walked while the copies are added to
    // it. A source without registers creates nothing and the result is false.
    std::vector<const ModbusRegister*> copies;
    for (const auto& [key, reg] : m_registers)
        if (reg->m_device == source)
            copies.push_back(reg);
    for (const ModbusRegister* reg : copies)
        AddRegisterLocked(address, source->m_name, reg->m_number, reg->m_name, reg->m_interval, reg->m_write,
                          reg->m_is32);
    return !copies.empty();
}

bool Modbus::ChangeDeviceAddress(ModbusDevice* device, int address)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (device == nullptr || ClampAddress(address) == 0 || FindDeviceLocked(address) != nullptr)
        return false;
    // The entry has to go while the device still reports its old address. The record itself stays,
    // so pointers to it remain valid. The device's present address counts as taken and is refused.
    m_devices.erase(device->GetAddress());
    device->m_address = static_cast<uint8_t>(address);
    m_devices[address] = device;
    RekeyRegisters();
    return true;
}

void Modbus::RekeyRegisters()
{
    // Keys in a std::map cannot be changed in place, so a new map is built over the same records
    // and swapped in.
    std::map<uint32_t, ModbusRegister*> rekeyed;
    for (const auto& [key, reg] : m_registers)
        rekeyed[reg->GetKey()] = reg;
    m_registers.swap(rekeyed);
}

void Modbus::RenameDevice(ModbusDevice* device, const std::string& name)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The name lasts until the next AddRegister for this address, which writes its own device name
    // over it.
    if (device != nullptr)
        device->m_name = name;
}

void Modbus::RemoveDevice(const ModbusDevice* device)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // RemoveRegisterLocked erases from m_registers, which would break a loop still walking it, so
    // the keys are gathered first. The last removal also deletes the device, and the caller's
    // pointer is dead afterwards.
    std::vector<uint32_t> keys;
    for (const auto& [key, reg] : m_registers)
        if (reg->m_device == device)
            keys.push_back(key);
    for (const uint32_t key : keys)
        RemoveRegisterLocked(key);
}

void Modbus::ReleaseDevice(ModbusDevice* device)
{
    // Gives back one register's hold on the device. With two registers the first call leaves 1 and
    // returns; the second reaches 0 and deletes the record.
    if (--device->m_count > 0)
        return;
    m_devices.erase(device->GetAddress());
    delete device;
}

// ---------------------------------------------------------------- registers

ModbusRegister* Modbus::FindRegisterLocked(uint32_t key) const
{
    const auto it = m_registers.find(key);
    return it != m_registers.end() ? it->second : nullptr;
}

ModbusRegister* Modbus::FindRegister(uint32_t key) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return FindRegisterLocked(key);
}

bool Modbus::HasRegister(int address, int number, int write) const
{
    return FindRegister(ModbusRegister::MakeKey(address, number, write != 0)) != nullptr;
}

ModbusRegister* Modbus::GetNextRegister(const ModbusRegister* previous) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (previous == nullptr)
        return m_registers.empty() ? nullptr : m_registers.begin()->second;
    // upper_bound needs no entry at the key itself, so the walk goes on from there even if that
    // key has left the map. The record passed in must still exist, as its key is read.
    const auto it = m_registers.upper_bound(previous->GetKey());
    return it != m_registers.end() ? it->second : nullptr;
}

int Modbus::GetNumRegisters() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_registers.size());
}

bool Modbus::AddRegister(int address, const std::string& deviceName, int number, const std::string& registerName,
                         int interval, bool write, bool is32)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return AddRegisterLocked(address, deviceName, number, registerName, interval, write, is32);
}

bool Modbus::AddRegisterLocked(int address, const std::string& deviceName, int number, const std::string& registerName,
                               int interval, bool write, bool is32)
{
    if (ClampAddress(address) == 0)
        return false;
    const uint32_t key = ModbusRegister::MakeKey(address, number, write);
    ModbusRegister* reg = FindRegisterLocked(key);
    // An existing register is updated in place, so pointers to it stay valid. Its former device is
    // remembered because its count must drop later.
    ModbusDevice* oldDevice = nullptr;
    if (reg != nullptr)
        oldDevice = reg->m_device;
    else
        reg = new ModbusRegister;
    reg->m_number = static_cast<uint16_t>(number);
    reg->m_name = registerName;
    // An interval of -5 becomes 0, and 90'000'000 becomes 86'400'000.
    reg->m_interval = std::clamp(interval, 0, kMaxInterval);
    reg->m_write = write;
    reg->m_is32 = is32;
    ModbusDevice* device = FindDeviceLocked(address);
    if (device == nullptr) {
        device = new ModbusDevice;
        device->m_address = static_cast<uint8_t>(address);
        m_devices[address] = device;
    }
    device->m_name = deviceName;
    // Counted up before the old hold is released. When the only register of a device is updated,
    // the count goes from 1 to 2 and back to 1; the other order would reach 0 and delete the
    // device still in use.
    ++device->m_count;
    if (oldDevice != nullptr)
        ReleaseDevice(oldDevice);
    reg->m_device = device;
    m_registers[key] = reg;
    return true;
}

void Modbus::RemoveRegister(int address, int number, bool write)
{
    RemoveRegisterByKey(ModbusRegister::MakeKey(address, number, write));
}

void Modbus::RemoveRegisterByKey(uint32_t key)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    RemoveRegisterLocked(key);
}

void Modbus::RemoveRegisterLocked(uint32_t key)
{
    const auto it = m_registers.find(key);
    if (it == m_registers.end())
        return;
    ModbusRegister* reg = it->second;
    m_registers.erase(it);
    // A register still queued or in the batch must not be reached again.
    if (reg->m_queued) {
        m_queue.erase(std::remove(m_queue.begin(), m_queue.end(), reg), m_queue.end());
        RebuildQueue();
    }
    // The slot is emptied and not closed up, so the other registers of the batch keep their
    // positions.
    for (auto& slot : m_batch)
        if (slot == reg)
            slot = nullptr;
    // Has to come before the delete, because the device is reached through the register.
    ReleaseDevice(reg->m_device);
    delete reg;
}

void Modbus::Clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ClearLocked();
}

void Modbus::ClearLocked()
{
    // Queue and batch are emptied first, since they point to the records deleted below. The
    // devices are deleted directly, because ReleaseDevice would erase from m_devices during the
    // loop.
    ClearScheduleLocked();
    m_batch.fill(nullptr);
    for (auto& [key, reg] : m_registers)
        delete reg;
    for (auto& [address, device] : m_devices)
        delete device;
    m_registers.clear();
    m_devices.clear();
}

// ---------------------------------------------------------------- axes

int Modbus::GetAxisStepMode(int axis) const
{
    return GetAxis(axis).stepMode;
}

void Modbus::SetAxisStepMode(int axis, int mode)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (axis >= 0 && axis < kAxes)
        m_axes[static_cast<size_t>(axis)].stepMode = mode;
}

ModbusAxis Modbus::GetAxis(int axis) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Returns a copy, so the caller can read it without the lock. An axis outside 0 to 8 gives a
    // default entry.
    return axis >= 0 && axis < kAxes ? m_axes[static_cast<size_t>(axis)] : ModbusAxis{};
}

ModbusRegister* Modbus::GetAxisRegister(int axis) const
{
    if (axis < 0 || axis >= kAxes)
        return nullptr;
    // GetAxis and FindRegister each take the lock for themselves; holding it around them would
    // deadlock.
    const ModbusAxis a = GetAxis(axis);
    return FindRegister(ModbusRegister::MakeKey(a.deviceAddress, a.positionRegister, false));
}

void Modbus::SetAxisRegister(int axis, const ModbusRegister* reg)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (axis < 0 || axis >= kAxes)
        return;
    ModbusAxis& a = m_axes[static_cast<size_t>(axis)];
    if (reg != nullptr) {
        // Address and number are stored, not the pointer. If the register is removed,
        // GetAxisRegister gives null, and it finds the register again once one with the same key
        // is added.
        a.deviceAddress = reg->GetDeviceAddress();
        a.positionRegister = reg->GetRegisterNumber();
    } else {
        // Clearing the mapping also resets the axis' step mode, while assigning a register leaves
        // it as it was.
        a = ModbusAxis{};
    }
}
