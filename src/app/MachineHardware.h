#pragma once

#include "io/IoMapping.h"
#include "io/LogicArray.h"
#include "realmachine/EstopProbe.h"

#include <functional>
#include <memory>

class Clock;
class DoriVozevu;
class Modbus;
class ModuleDirectory;
class ParaFile;
class RealMachineConnection;

// What a real machine of the program is built on: the network driver, the
// module list and pin mapping read from the mapping table, and the logic
// array. The modules close before the driver goes.
class MachineHardware {
public:
    // On the driver of every usable network adapter, or on the one given.
    MachineHardware(Clock& clock, Modbus& modbus);
    MachineHardware(Clock& clock, Modbus& modbus, std::unique_ptr<DoriVozevu> driver);
    ~MachineHardware();
    MachineHardware(const MachineHardware&) = delete;
    MachineHardware& operator=(const MachineHardware&) = delete;

    // The module list and the mapping of mappingFile, the logic of logicFile.
    void Load(ParaFile& mappingFile, ParaFile& logicFile);
    IoMapping& Mapping() { return m_mapping; }
    LogicArray& Logic() { return m_logic; }
    DoriVozevu& Driver() { return *m_driver; }
    Modbus& ModbusDevices() { return m_modbus; }
    // The network as the hardware set-up scans and opens it.
    ModuleDirectory& Directory() { return *m_directory; }
    // The E-stop pin of the first listed module; unusable without one.
    EstopProbe PrimaryEstopProbe();
    // A connection on the published mapping, to be opened by the caller.
    std::unique_ptr<RealMachineConnection> MakeConnection();
    // Reads the loaded mapping file's signals onto a mapping; empty before Load.
    std::function<void(IoMapping&)> MappingReader() const;

private:
    Clock& m_clock;
    Modbus& m_modbus;
    std::unique_ptr<DoriVozevu> m_driver;
    std::unique_ptr<ModuleDirectory> m_directory;
    IoMapping m_mapping;
    LogicArray m_logic;
    ParaFile* m_mappingFile = nullptr; // read again whenever modules are opened
};
