#pragma once

#include "modbus/ModbusExchangeOff.h"
#include "parameters/ArchiveSection.h"

class Modbus;

// The Modbus group of a parameter archive, kept by the live model: export
// writes the model; import loads the section into the model with the
// exchange off, then rewrites the table file from it.
class ModbusArchiveSection final : public ArchiveSection {
public:
    ModbusArchiveSection(Modbus& modbus, ParaFile& table, ModbusExchangeOff::Switch exchange);

    void Export(ParaFile& archive, bool withModules) override;
    bool Import(ParaFile& body, bool withModules) override;

private:
    Modbus& m_modbus;
    ParaFile& m_table;
    ModbusExchangeOff::Switch m_exchange;
};
