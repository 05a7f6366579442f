#pragma once

#include "io/IoMapping.h"
#include "io/LogicArray.h"

#include <memory>

class Clock;
class DoriVozevu;
class Modbus;
class ParaFile;
class RealMachineConnection;

// What a real machine of the program is built on: the network driver, the
// module list and pin mapping read from the mapping table, and the logic
// array. The modules close before the driver goes.
class MachineHardware {
public:
    MachineHardware(Clock& clock, Modbus& modbus);
    ~MachineHardware();
    MachineHardware(const MachineHardware&) = delete;
    MachineHardware& operator=(const MachineHardware&) = delete;

    // The module list and the mapping of mappingFile, the logic of logicFile.
    void Load(ParaFile& mappingFile, ParaFile& logicFile);
    IoMapping& Mapping() { return m_mapping; }
    LogicArray& Logic() { return m_logic; }
    // A connection on the published mapping, to be opened by the caller.
    std::unique_ptr<RealMachineConnection> MakeConnection();

private:
    Clock& m_clock;
    Modbus& m_modbus;
    std::unique_ptr<DoriVozevu> m_driver;
    IoMapping m_mapping;
    LogicArray m_logic;
};
