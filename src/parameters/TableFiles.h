#pragma once

#include "parameters/ParaFile.h"

// The table files of the parameter folder: opened once at start by
// Parameters::OpenParameterFiles and kept in memory for the whole run. They
// live until the process ends (never destroyed), so the last variable view
// can still close them during static destruction.
extern ParaFile& ParameterTableFile; // "ParameterTable.txt"
extern ParaFile& VariableTableFile;  // "VariableTable.txt"
extern ParaFile& ToolTableFile;      // "ToolTable.txt"
extern ParaFile& MappingTableFile;   // "MappingTable.txt"
extern ParaFile& GuiSettingsFile;    // "GuiSettings.txt"
extern ParaFile& UsersFile;          // "Users.txt"
extern ParaFile& StorageFile;        // "storage.txt"
extern ParaFile& SpindleMappingFile; // "SpindleMapping.txt"
extern ParaFile& LogicArrayFile;     // "LogicArray.txt"
extern ParaFile& DealerFile;         // "dealer.txt"
extern ParaFile& ModbusTableFile;    // "ModbusTable.txt"
extern ParaFile& HotkeysFile;        // "Hotkeys.txt"

// Writes the file when it is still modified, then closes it.
void CloseParameterFile(ParaFile& file);
