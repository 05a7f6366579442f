#pragma once

#include "parameters/ArchiveSection.h"

class SettingsStore;

// "MachineParameters": general settings ("ControllerAdr" only with module
// addresses), the axis names of the nine slots and the axis parameters. An
// import keeps what the body does not carry and applies through the store,
// so workers see the new records whole.
class MachineParametersSection : public ArchiveSection {
public:
    MachineParametersSection(SettingsStore& store, ParaFile& table) : m_store(store), m_table(table) {}
    void Export(ParaFile& archive, bool withModules) override;
    bool Import(ParaFile& body, bool withModules) override;

private:
    SettingsStore& m_store;
    ParaFile& m_table;
};
