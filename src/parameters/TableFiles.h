#pragma once

#include "parameters/ParaFile.h"

// The table files of the parameter folder: opened once at start by
// Parameters::OpenParameterFiles and kept in memory for the whole run. They
// live until the process ends (never destroyed), so the last variable view
// can still close them during static destruction.
//
// Worker threads save into two of them while the GUI thread may save too:
// the parameter table (work offsets from G10 and G92, settings applied by a
// dialog) and the tool table (tool life and tools taken over from
// variables). Whoever changes and writes one of these holds its Guard(). The
// variable table has a lock of its own inside Parameters; the other files are
// used by the GUI thread only.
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
