#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class DoriVozevu;
class IoModuleBase;
class MappingSnapshot;
class RegisteredStopCondition;

// Which module inputs stop motion and at which level. Entry 0 is the controller
// module (the first of the list), which watches its own masks in hardware;
// inputs of other modules are checked in software through the registered copy.
// The condition holds the mapping it was built from, so its modules stay alive.
class StopCondition {
public:
    explicit StopCondition(std::shared_ptr<const MappingSnapshot> mapping);
    StopCondition(std::shared_ptr<const MappingSnapshot> mapping, int signal, bool estop, bool whenInactive);
    StopCondition(std::shared_ptr<const MappingSnapshot> mapping, int signal1, int signal2, bool estop,
                  bool whenInactive1, bool whenInactive2);

    // Empties every entry, then adds the controller module when there is one.
    void Reset();
    int AddModule(IoModuleBase* module);
    int FindModule(const IoModuleBase* module) const;
    // Only inputs on module pins take part; others are ignored.
    void AddSignal(int signal, bool estop, bool whenInactive);
    void RemoveSignal(int signal);

    // Sends entry 0 to the controller and registers a copy of this condition in
    // `registered` when a software check is needed, else clears it. False when
    // the driver refused the masks.
    bool SetStopCondition(DoriVozevu* driver, RegisteredStopCondition& registered) const;
    // Empty masks to the controller and nothing registered.
    static bool ClearStopCondition(const MappingSnapshot& mapping, DoriVozevu* driver,
                                   RegisteredStopCondition& registered);
    // 0 nothing, 1 a stop hit, 2 an estop hit. With readInputs the input words
    // of the modules other than the controller are refreshed first and the
    // controller's own entry is left to the controller.
    int Check(DoriVozevu* driver, bool readInputs) const;

    int EntryCount() const { return static_cast<int>(m_modules.size()); }
    uint32_t Sel(int i) const { return m_sel[static_cast<size_t>(i)]; }
    uint32_t Esel(int i) const { return m_esel[static_cast<size_t>(i)]; }
    uint32_t St(int i) const { return m_st[static_cast<size_t>(i)]; }
    IoModuleBase* ModuleAt(int i) const { return m_modules[static_cast<size_t>(i)]; }

private:
    IoModuleBase* Controller() const;
    // The module and input-word bit of a signal on a module pin; false when it has none.
    bool Locate(int signal, IoModuleBase*& module, uint32_t& bit, bool& inverted) const;

    std::shared_ptr<const MappingSnapshot> m_mapping;
    std::vector<uint32_t> m_sel;
    std::vector<uint32_t> m_esel;
    std::vector<uint32_t> m_st;
    std::vector<IoModuleBase*> m_modules;
};
