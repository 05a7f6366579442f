/*
 * Owns one network driver and hands it to the module directory, the pin mapping and the
 * connections. Load fills the mapping and the logic and remembers the mapping file. MakeConnection
 * publishes that mapping and passes along a reader, with which the signals can be read from the
 * same file again.
 */
#include "app/MachineHardware.h"

#include "driver/DoriVozevu.h"
#include "driver/IoModuleBase.h"
#include "io/DriverModuleDirectory.h"
#include "parameters/GeneralSettings.h"
#include "parameters/SettingsStore.h"
#include "realmachine/ModuleIo.h"
#include "realmachine/RealMachineConnection.h"

MachineHardware::MachineHardware(Clock& clock, Modbus& modbus)
    : MachineHardware(clock, modbus, std::make_unique<DoriVozevu>())
{}

MachineHardware::MachineHardware(Clock& clock, Modbus& modbus, std::unique_ptr<DoriVozevu> driver)
    : m_clock(clock), m_modbus(modbus), m_driver(std::move(driver)),
      m_directory(std::make_unique<DriverModuleDirectory>(*m_driver))
{
    m_mapping.BindDriver(m_driver.get());
}

MachineHardware::~MachineHardware()
{
    // The body runs before the members are destroyed, so the modules close while the driver still
    // exists.
    m_mapping.CloseModules();
    m_mapping.DetachDriver();
}

void MachineHardware::Load(ParaFile& mappingFile, ParaFile& logicFile)
{
    const auto general = TheGeneralSettings();
    m_mapping.ReadModules(mappingFile, *general);
    // Before the mapping is read, so that the stand-in's pins take their signals.
    m_mapping.AddStandInWhenEmpty();
    m_mapping.ReadMapping(mappingFile);
    m_mappingFile = &mappingFile;
    m_logic.ReadFromFile(logicFile);
}

EstopProbe MachineHardware::PrimaryEstopProbe()
{
    // A first module that is not an IoModuleBase becomes null in the cast, just as a null one
    // stays null.
    return EstopProbe::ForModule(*m_driver, dynamic_cast<IoModuleBase*>(m_mapping.FirstModule()));
}

std::unique_ptr<RealMachineConnection> MachineHardware::MakeConnection()
{
    m_mapping.Publish();
    ModuleIo::Sources sources = ModuleIo::Sources::FromSettingsStore();
    sources.readMapping = MappingReader();
    return std::make_unique<RealMachineConnection>(m_mapping, m_logic, *m_driver, m_clock, std::move(sources),
                                                   &m_modbus);
}

std::function<void(IoMapping&)> MachineHardware::MappingReader() const
{
    if (m_mappingFile == nullptr)
        return {};
    // Captures the file pointer, not this object: the reader may outlive the object, but not the
    // mapping file.
    return [file = m_mappingFile](IoMapping& mapping) { mapping.ReadMapping(*file); };
}
