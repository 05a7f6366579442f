/*
 * Translates between the flag of an archive group and its section name by searching one table, so
 * both directions agree.
 */
#include "parameters/ParameterSections.h"

#include <array>
#include <utility>

namespace ParameterSections {
namespace {

constexpr std::array<std::pair<int, const char*>, 13> Names{{
    {MachineParameters, "MachineParameters"},
    {ToolList, "ToolList"},
    {Offsets, "Offsets"},
    {Hotkeys, "Hotkeys"},
    {GuiParameters, "GuiParameters"},
    {UserVariables, "UserVariables"},
    {IoMapping, "ioMapping"},
    {Macros, "Macros"},
    {Logic, "Logic"},
    {Modbus, "Modbus"},
    {PitchCompensation, "PitchCompensation"},
    {ImportFilter, "Importfilter"},
    {Icons, "Icons"},
}};

} // namespace

// A combination such as ToolList | Offsets (6) equals no entry and gives the empty name, as 0
// does.
std::string GetSectionName(int flag)
{
    for (const auto& [f, name] : Names)
        if (f == flag)
            return name;
    return {};
}

int GetSectionFlag(const std::string& name)
{
    for (const auto& [f, n] : Names)
        if (name == n)
            return f;
    return 0;
}

} // namespace ParameterSections
