/*
 * Declares the module directory that works through the real driver; it holds no state beyond the
 * driver reference.
 */
#pragma once

#include "io/ModuleDirectory.h"

class DoriVozevu;

// The module network through the driver facade.
class DriverModuleDirectory : public ModuleDirectory {
public:
    explicit DriverModuleDirectory(DoriVozevu& driver) : m_driver(driver) {}

    std::vector<ModuleInfoRecord> ScanFree() override;
    bool RecordOf(const IoModule& module, ModuleInfoRecord& record) override;
    int Kind(const ModuleInfoRecord& record, std::string& required) override;
    bool Open(uint32_t handle) override;
    void Close(uint32_t handle) override;
    void SendNop(uint32_t handle) override;
    int OpenModules(IoMapping& mapping) override;

private:
    // Not owned: the driver must outlive this object, as the scan, open, close and NOP calls go
    // through it.
    DoriVozevu& m_driver;
};
