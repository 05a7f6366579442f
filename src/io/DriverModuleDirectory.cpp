/*
 * Answers requests about the module network by passing them on to the driver facade, to IoModule
 * or to the mapping. Modules are named by driver handles, where 0 ends a scan, and no result is
 * kept between calls.
 */
#include "io/DriverModuleDirectory.h"

#include "driver/DoriVozevu.h"
#include "driver/IoModule.h"
#include "io/IoMapping.h"

std::vector<ModuleInfoRecord> DriverModuleDirectory::ScanFree()
{
    std::vector<ModuleInfoRecord> found;
    // The next handle is asked for from the current one, so a module whose record cannot be read
    // is left out without ending the scan.
    for (uint32_t handle = m_driver.FirstFreeModule(); handle != 0; handle = m_driver.NextFreeModule(handle)) {
        ModuleInfoRecord record;
        if (m_driver.GetModuleInfo(handle, &record, sizeof record))
            found.push_back(record);
    }
    return found;
}

bool DriverModuleDirectory::RecordOf(const IoModule& module, ModuleInfoRecord& record)
{
    return module.GetInfoRecord(record);
}

int DriverModuleDirectory::Kind(const ModuleInfoRecord& record, std::string& required)
{
    return IoModule::CheckFirmware(record, required);
}

bool DriverModuleDirectory::Open(uint32_t handle)
{
    return m_driver.OpenModule(handle, false);
}

void DriverModuleDirectory::Close(uint32_t handle)
{
    m_driver.CloseModule(handle);
}

void DriverModuleDirectory::SendNop(uint32_t handle)
{
    m_driver.SendNop(handle);
}

int DriverModuleDirectory::OpenModules(IoMapping& mapping)
{
    return mapping.CheckModulesOpen();
}
