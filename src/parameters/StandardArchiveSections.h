#pragma once

#include "parameters/MachineParametersSection.h"
#include "parameters/OffsetsSection.h"
#include "parameters/TableCopySection.h"
#include "parameters/ToolListSection.h"
#include "parameters/UserVariablesSection.h"

#include <functional>

class ParameterArchive;
class SettingsStore;
class ToolTable;

// The owners of the groups kept by the parameter side: machine parameters,
// offsets, tools and variables on their live objects, and line-for-line
// copies of the hot-key, I/O mapping, logic and Modbus tables. Registers
// itself with an archive; must outlive it.
class StandardArchiveSections {
public:
    StandardArchiveSections(SettingsStore& store, ToolTable& tools, Parameters& variables);
    void RegisterWith(ParameterArchive& archive);
    // The live owners' reloads, so an import takes effect at once.
    void SetReloads(std::function<void()> hotkeys, std::function<void()> ioMapping, std::function<void()> logic);
    // The live hot-key table reads an imported section itself.
    void SetHotkeyImport(TableCopySection::Take take) { m_hotkeys.SetTake(std::move(take)); }

private:
    MachineParametersSection m_machine;
    OffsetsSection m_offsets;
    ToolListSection m_tools;
    UserVariablesSection m_variables;
    TableCopySection m_hotkeys;
    TableCopySection m_ioMapping;
    TableCopySection m_logic;
    TableCopySection m_modbus;
};
