#pragma once

#include "io/ModbusRegisters.h"
#include "modbus/ModbusAxis.h"
#include "modbus/ModbusBuffer.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class Clock;
class IoMapping;
class ModbusDevice;
class ModbusLink;
class ModbusRegister;
class ParaFile;

// The Modbus devices, their holding registers and the per-axis mapping, plus
// the exchange that keeps the registers in step with the devices: reads at
// their interval, writes on change, batched into one module command per poll.
//
// One mutex guards model and schedule, so the dialogs on the GUI thread and
// the worker's poll never meet inside a map. Records are owned here; pointers
// handed out stay valid until the record is removed, which callers do only
// with the exchange switched off. Register values are atomic and may be read
// without the lock.
class Modbus : public ModbusRegisters {
public:
    static constexpr int kAxes = 9;
    static constexpr int32_t kMaxInterval = 86'400'000;
    // Consecutive failed batches (send refused or reply timed out) after
    // which the exchange reports a fault.
    static constexpr int kFaultAfter = 3;
    // Times a failed write is sent again before it waits for the next change.
    static constexpr int kWriteRetries = 3;

    // Without a link the exchange only counts ticks.
    explicit Modbus(Clock& clock, ModbusLink* link = nullptr);
    ~Modbus() override;
    Modbus(const Modbus&) = delete;
    Modbus& operator=(const Modbus&) = delete;

    void BindLink(ModbusLink* link);
    // Becomes the mapping's register model; outputs on a register whose
    // write was given up are forced, so their next set is sent again.
    void AttachTo(IoMapping& mapping);

    // --- Settings
    int GetBaudrate() const override;
    void SetBaudrate(int baud);
    int GetTimeout() const;
    void SetTimeout(int ms);
    bool IsDisplayHex() const;
    void SetDisplayHex(bool hex);
    // Hexadecimal or decimal by the display flag; 0 for no number.
    int ParseNumber(const std::string& text) const;
    // Addresses use 2 digits, register numbers 4 (hexadecimal only).
    std::string FormatNumber(int value, int digits) const;

    // --- Devices
    int GetNumDevices() const override;
    ModbusDevice* FindDevice(int address) const;
    ModbusDevice* GetNextDevice(const ModbusDevice* previous) const;
    // Lowest unused address 1..255, -1 when all are used.
    int GetFreeDeviceAddress() const;
    // Copies every register of source to a new device at a free address;
    // false when the address is taken or out of range.
    bool CopyDevice(const ModbusDevice* source, int address);
    // Moves the device to a free address and re-keys its registers.
    bool ChangeDeviceAddress(ModbusDevice* device, int address);
    // Deletes every register of the device and with them the device.
    void RenameDevice(ModbusDevice* device, const std::string& name);
    void RemoveDevice(const ModbusDevice* device);

    // --- Registers
    ModbusRegister* FindRegister(uint32_t key) const;
    bool HasRegister(int address, int number, int write) const override;
    ModbusRegister* GetNextRegister(const ModbusRegister* previous) const;
    int GetNumRegisters() const;
    // Creates or updates the register with that key, creating its device;
    // the last register added names the device. False for an address
    // outside 1..255. The interval is clamped to 0..kMaxInterval.
    bool AddRegister(int address, const std::string& deviceName, int number, const std::string& registerName,
                     int interval, bool write, bool is32);
    void RemoveRegister(int address, int number, bool write);
    void RemoveRegisterByKey(uint32_t key);
    // Deletes every device and register; settings and axes stay.
    void Clear();

    // --- Per-axis mapping
    int GetAxisStepMode(int axis) const;
    void SetAxisStepMode(int axis, int mode);
    // The read register at the axis' device and position register, or null.
    ModbusRegister* GetAxisRegister(int axis) const;
    void SetAxisRegister(int axis, const ModbusRegister* reg);
    ModbusAxis GetAxis(int axis) const;

    // --- Table file
    void Load(ParaFile& file);
    void Save(ParaFile& file) const;
    // Rewrites the whole table file (atomically, through ParaFile::Write).
    [[nodiscard]] bool SaveTable(ParaFile& file) const;

    // --- Exchange
    static int IntervalToTicks(int32_t ms);
    void ScheduleRead(ModbusRegister* reg);
    void ScheduleWrite(ModbusRegister* reg, uint32_t value);
    void ClearSchedule() override;
    void Poll() override;
    void ScheduleRead(uint32_t key) override;
    bool GetBit(uint32_t key, int bit) const override;
    bool GetValue(uint32_t key, uint32_t& value) const override;
    void ScheduleWrite(uint32_t key, int bit, bool on) override;

    int32_t GetTick() const;
    // Only for tests of the tick wrap.
    void SetTick(int32_t tick);
    bool IsAwaitingReply() const;
    // The line: consecutive batches no device answered.
    bool IsFaulted() const;
    int GetFailureCount() const;
    // The device at that address stopped answering (false for none there).
    bool IsDeviceFaulted(int address) const;
    int GetQueueSize() const;

private:
    static int ClampAddress(int address);
    ModbusDevice* FindDeviceLocked(int address) const;
    ModbusRegister* FindRegisterLocked(uint32_t key) const;
    bool AddRegisterLocked(int address, const std::string& deviceName, int number, const std::string& registerName,
                           int interval, bool write, bool is32);
    void RemoveRegisterLocked(uint32_t key);
    void ReleaseDevice(ModbusDevice* device);
    void ClearLocked();
    void RekeyRegisters();

    void ScheduleReadLocked(ModbusRegister* reg);
    void ScheduleWriteLocked(ModbusRegister* reg, uint32_t value);
    void Enqueue(ModbusRegister* reg, uint32_t due);
    void RebuildQueue();
    void ClearScheduleLocked();
    void DispatchActions();
    void HandleResults(int received);
    // True when the entry is a valid reply of its device.
    bool HandleEntry(ModbusRegister* reg, int length, const uint8_t* frame);
    // The batch's outcome per device: a device answered when any of its
    // entries had a valid reply.
    void CountDevices(const std::vector<ModbusDevice*>& answered);
    bool ReadsCurrent(const ModbusRegister* reg) const;
    void WriteFailed(ModbusRegister* reg);
    void BatchFailed(const char* what);
    // Tells the operator when a device stops or starts answering again.
    void ReportFaultChange();
    void PollLocked();
    bool DropLateReply(int received);
    void SendBatch();
    int64_t BatchLineMicros() const;
    void LogBuffer(const char* title, const ModbusBuffer& buffer) const;

    mutable std::mutex m_mutex;
    Clock& m_clock;
    ModbusLink* m_link;
    IoMapping* m_mapping = nullptr;

    int m_baud = 9600;
    int m_timeout = 100;
    bool m_displayHex = true;
    std::map<int, ModbusDevice*> m_devices;
    std::map<uint32_t, ModbusRegister*> m_registers;
    std::array<ModbusAxis, kAxes> m_axes{};

    ModbusBuffer m_buffer;
    std::vector<ModbusRegister*> m_queue;
    std::array<ModbusRegister*, ModbusBuffer::kMaxEntries> m_batch{};
    uint32_t m_tick = 0;
    bool m_awaiting = false;
    bool m_sendPending = false;
    int64_t m_deadlineMicros = 0;
    // A batch cut off by ClearSchedule may still be answered until its
    // deadline; that answer must not pass for the next batch's.
    bool m_lateReply = false;
    int m_failures = 0;
    // Texts for the operator, told after the poll outside the lock.
    std::vector<std::string> m_reports;
};
