#pragma once

#include "driver/NameCache.h"
#include "foundation/MacAddress.h"
#include "foundation/Published.h"
#include "io/BackupSignal.h"
#include "io/InputSignal.h"
#include "io/MappingSnapshot.h"
#include "io/OutputSignal.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class AxisMapping;
class DoriVozevu;
class DravelModule;
class GeneralSettings;
class IoModule;
class IoModuleBase;
class ModbusRegisters;
class ParaFile;
struct ModuleInfoRecord;

// Which pin carries which signal, the module list and the module aliases.
//
// Edits run on the GUI thread while the back-end is idle; Publish() hands the
// result to the worker as an immutable MappingSnapshot, which keeps every
// signal and module it names alive while the worker holds it. What the worker
// writes during polls lives outside the snapshot: the commanded output states
// here and the modules' atomic input and output words.
//
// The driver is not owned: whoever owns both closes the modules
// (CloseModules) before the driver goes; after DetachDriver nothing here
// reaches the driver any more.
class IoMapping {
public:
    static constexpr int kCount = Signal::kCount;

    IoMapping();
    ~IoMapping();
    IoMapping(const IoMapping&) = delete;
    IoMapping& operator=(const IoMapping&) = delete;

    void BindDriver(DoriVozevu* driver);
    void DetachDriver();
    void BindModbus(ModbusRegisters* modbus) { m_modbus = modbus; }
    ModbusRegisters* GetModbus() const { return m_modbus; }

    // --- assignment (numbers outside 0..2047 are refused) ---
    bool AssignInput(int n, const IoPin& pin, bool invert, const std::string& name);
    bool AssignInputPin(int n, int globalPin, bool invert, const std::string& name);
    bool AssignInputRange(int n, const IoPin& pin, double valueMin, double valueMax, int32_t registerMin,
                          int32_t registerMax, const std::string& name);
    bool AssignOutput(int n, const IoPin& pin, const std::string& name);
    bool AssignOutputPin(int n, int globalPin, const std::string& name);
    bool AssignOutputRange(int n, const IoPin& pin, double valueMin, double valueMax, int32_t registerMin,
                           int32_t registerMax, const std::string& name);
    bool SetSafetyLevel(int n, int32_t level);

    void RemoveInput(int n);
    void RemoveOutput(int n);
    void RemoveOutputPin(int n, const IoPin& pin);
    void RemoveOutputPinEverywhere(const IoPin& pin);
    void ClearSignals();
    void AssignDefaultSignals();

    // --- queries (GUI thread) ---
    const InputSignal* GetInput(int n) const;
    const OutputSignal* GetOutput(int n) const;
    bool IsInputAssigned(int n) const;
    bool IsOutputAssigned(int n) const;
    bool InputsSharePin(int a, int b) const;
    int FindFreeInputNumber() const;
    int FindFreeOutputNumber() const;
    static bool IsCustomSignal(int n) { return Signal::IsCustom(n); }
    // Every output in number order from 1: slot 0 (assigned or not), then each
    // further assigned slot.
    void ForEachOutputSlot(const std::function<void(const OutputSignal&, int slot)>& visit) const;
    const std::vector<BackupSignal>& InputCopies() const { return m_inputCopies; }
    const std::vector<BackupSignal>& OutputCopies() const { return m_outputCopies; }

    // --- worker's view ---
    void Publish();
    std::shared_ptr<const MappingSnapshot> Snapshot() const { return m_published.Get(); }

    // Commanded output state (the worker's), kept across edits.
    bool IsOutputOn(int n) const;
    void SetOutputOn(int n, bool on);
    // Whether the next set of output n must be sent even without a change.
    bool IsOutputForced(int n) const;
    void SetOutputForced(int n, bool force);
    // Forces the next set of every output on a bit of that Modbus write
    // register: the device never took the state the outputs show.
    void ForceModbusOutputs(uint32_t writeKey);

    // Switches the outputs off for a stop; with all false the outputs whose
    // safety level keeps them stay on (except the safety loops without a
    // redundant circuit and servo enable without permanent enable).
    void AllOutputsOff(bool all, const GeneralSettings& settings);
    void CompileModbusSchedule();

    // --- file ---
    // The live mapping whenever a module is listed (the stand-in of demo mode
    // too), with the records read last that it could not take while their
    // module is absent or closed; without a module only those records. True
    // when the live signals were written.
    bool WriteToFile(ParaFile& file, bool withModules, const GeneralSettings& settings);
    void ReadMapping(ParaFile& file);

    // --- module list ---
    void ReadModules(ParaFile& file, const GeneralSettings& settings);
    static bool FileHasModules(ParaFile& file);
    // Opens, identifies and classifies every entry; the primary module's kind
    // code, 0 or 1 when an entry failed or runs too old a firmware.
    int CheckModulesOpen();
    // True after the module objects were replaced and the signals cleared,
    // until the mapping is read again: no input is mapped meanwhile.
    bool SignalsNeedReading() const { return m_signalsNeedReading; }
    void CloseModules();
    // The driver asks for its sockets again, while no module of the list is
    // open (the search after a lost link: the adapter may have come back).
    bool ReopenLink();
    void Clear();
    void SetModule(std::shared_ptr<IoModule> module);
    int IndexOfModule(const MacAddress& mac) const;
    int ModuleCount() const { return static_cast<int>(m_modules.size()); }
    IoModule* FirstModule() const { return m_modules.empty() ? nullptr : m_modules.front().get(); }
    IoModule* NextModule(const IoModule* module) const;
    IoModule* ModuleAt(int index) const;
    IoModuleBase* FindModuleOfPin(int globalPin) const;
    DravelModule* GetDravelModule() const;
    bool AssignDravelSignals();
    int TotalPins() const { return m_totalPins; }
    // An empty list gets a motion controller without address or handle, so
    // that signals can still be assigned without hardware. True when added.
    bool AddStandInWhenEmpty();
    // Base pins in list order over the classified modules.
    void NumberPins();

    std::string GetAlias(const ModuleInfoRecord& info) const;
    void SetAlias(const ModuleInfoRecord& info, const std::string& alias);
    std::string GetModuleLabel(const ModuleInfoRecord& info) const;
    NameCache& Names() { return m_names; }

private:
    // Restores signals and pin reservations as one copy held them.
    friend class IoSignalState;

    InputSignal* MutableInput(int n);
    OutputSignal* MutableOutput(int n);
    // The signal object of number n, made when missing, ready for an edit.
    InputSignal* CreateInput(int n);
    OutputSignal* CreateOutput(int n);
    bool ModbusRegisterExists(const IoPin& pin, int access) const;
    bool HasStateBit(int n, uint8_t bit) const;
    void SetStateBit(int n, uint8_t bit, bool on);
    // Reserves a module pin; null module when the pin is not a module pin.
    bool ReserveModulePin(const IoPin& pin, bool output, IoModuleBase*& module) const;
    void ReleaseModulePin(IoModuleBase* module, const IoPin& pin, bool output) const;
    void ForgetModule(const IoModule* module);
    void ReadInputRecord(ParaFile& file, int i);
    void ReadOutputRecord(ParaFile& file, int j);
    static void WriteSignal(ParaFile& file, int index, bool isOutput, const Signal& signal, const IoPin& pin,
                            bool invert, int32_t safetyLevel);

    std::vector<std::shared_ptr<IoModule>> m_modules;
    std::array<std::shared_ptr<InputSignal>, kCount> m_inputs{};
    std::array<std::shared_ptr<OutputSignal>, kCount> m_outputs{};
    int32_t m_totalPins = 0;
    bool m_signalsNeedReading = false;
    std::vector<BackupSignal> m_inputCopies;
    std::vector<BackupSignal> m_outputCopies;
    NameCache m_names;
    DoriVozevu* m_driver = nullptr;
    ModbusRegisters* m_modbus = nullptr;
    // bit 0 on, bit 1 force next
    std::array<std::atomic<uint8_t>, kCount> m_outputStates{};
    Published<MappingSnapshot> m_published;
};
