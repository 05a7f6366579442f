#pragma once

#include "driver/ModuleInfoRecord.h"

#include <cstdint>
#include <string>
#include <vector>

class IoMapping;
class IoModule;

// What the hardware set-up asks of the module network: a scan for free
// modules, the identity of listed ones, opening them, and their kind.
class ModuleDirectory {
public:
    virtual ~ModuleDirectory() = default;

    // Broadcast scan; the records of the modules nobody has open. Blocks: workers only.
    virtual std::vector<ModuleInfoRecord> ScanFree() = 0;
    // The record of a module of the module list; false when it is not on the network.
    virtual bool RecordOf(const IoModule& module, ModuleInfoRecord& record) = 0;
    // The kind by the firmware check, and the firmware version it needs.
    virtual int Kind(const ModuleInfoRecord& record, std::string& required) = 0;
    virtual bool Open(uint32_t handle) = 0;
    virtual void Close(uint32_t handle) = 0;
    virtual void SendNop(uint32_t handle) = 0;
    // Opens and classifies the mapping's module list (0 when one failed).
    virtual int OpenModules(IoMapping& mapping) = 0;
};
