/*
 * Builds one section object for each of eight parameter groups and hands their addresses to an
 * archive under the matching flags. Machine parameters and offsets work on the same store and
 * table file.
 */
#include "parameters/StandardArchiveSections.h"

#include "parameters/ParameterArchive.h"
#include "parameters/ParameterSections.h"
#include "parameters/TableFiles.h"

namespace PS = ParameterSections;

namespace {

// The module list of the mapping table.
bool IsModuleAddressKey(std::string_view key)
{
    // The prefix is 10 characters long: "moduleAdr_3" matches, "moduleAdr" does not, and a shorter
    // key is compared whole without throwing.
    return key == "moduleNum" || key.substr(0, 10) == "moduleAdr_";
}

} // namespace

StandardArchiveSections::StandardArchiveSections(SettingsStore& store, ToolTable& tools, Parameters& variables)
    : m_machine(store, ParameterTableFile), m_offsets(store, ParameterTableFile), m_tools(tools, ToolTableFile),
      m_variables(variables), m_hotkeys(HotkeysFile), m_ioMapping(MappingTableFile, IsModuleAddressKey),
      m_logic(LogicArrayFile), m_modbus(ModbusTableFile)
{}

void StandardArchiveSections::RegisterWith(ParameterArchive& archive)
{
    // The archive receives pointers to members, so this object must stay in place; a copy would
    // not be the one registered.
    archive.Register(PS::MachineParameters, &m_machine);
    archive.Register(PS::Offsets, &m_offsets);
    archive.Register(PS::ToolList, &m_tools);
    archive.Register(PS::UserVariables, &m_variables);
    archive.Register(PS::Hotkeys, &m_hotkeys);
    archive.Register(PS::IoMapping, &m_ioMapping);
    archive.Register(PS::Logic, &m_logic);
    archive.Register(PS::Modbus, &m_modbus);
}

void StandardArchiveSections::SetReloads(std::function<void()> hotkeys, std::function<void()> ioMapping,
                                         std::function<void()> logic)
{
    // The Modbus table is given no reload here.
    m_hotkeys.SetReload(std::move(hotkeys));
    m_ioMapping.SetReload(std::move(ioMapping));
    m_logic.SetReload(std::move(logic));
}
