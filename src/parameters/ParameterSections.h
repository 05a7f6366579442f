#pragma once

#include <string>

// The configuration groups a parameter archive can carry, one bit each; a
// selection is the OR of them. ModuleAddresses has no section of its own: it
// widens "MachineParameters" (the key "ControllerAdr") and "ioMapping" (the
// module list).
namespace ParameterSections {

inline constexpr int MachineParameters = 1;
inline constexpr int ToolList = 2;
inline constexpr int Offsets = 4;
inline constexpr int Hotkeys = 8;
inline constexpr int GuiParameters = 16;
inline constexpr int UserVariables = 32;
inline constexpr int IoMapping = 64;
inline constexpr int ModuleAddresses = 128;
inline constexpr int Macros = 512;
inline constexpr int Logic = 1024;
inline constexpr int Modbus = 2048;
inline constexpr int PitchCompensation = 4096;
inline constexpr int ImportFilter = 8192;
inline constexpr int Icons = 0x4000;
inline constexpr int All = MachineParameters | ToolList | Offsets | Hotkeys | GuiParameters | UserVariables |
                           IoMapping | ModuleAddresses | Macros | Logic | Modbus | PitchCompensation | ImportFilter |
                           Icons;

// The section name of a single flag; empty for ModuleAddresses and for any
// value that is not one flag of the table.
std::string GetSectionName(int flag);
// The flag whose section name equals `name` exactly (case included); 0 else.
int GetSectionFlag(const std::string& name);

// The table-file sections in the order an export writes them (the carried
// macro and icon files follow "ioMapping").
inline constexpr int ExportOrder[] = {MachineParameters, Offsets, ToolList, Hotkeys, GuiParameters, UserVariables,
                                      IoMapping,         Macros,  Icons,    Logic,   Modbus,        PitchCompensation,
                                      ImportFilter};

} // namespace ParameterSections
