/*
 * Creates the ParaFile objects behind the table files and holds the function that closes them.
 * CloseParameterFile first writes a file that still has unsaved changes and logs that it had to. A
 * file that is already closed is logged only once startup is done.
 */
#include "parameters/TableFiles.h"

#include "parameters/Parameters.h"

#include "foundation/LogMessage.h"

// Allocated once and never destroyed: views in other modules close them from
// their static destructors.
ParaFile& ParameterTableFile = *new ParaFile(ParaFile::WholeFile);
ParaFile& VariableTableFile = *new ParaFile(ParaFile::WholeFile);
ParaFile& ToolTableFile = *new ParaFile(ParaFile::WholeFile);
ParaFile& MappingTableFile = *new ParaFile(ParaFile::WholeFile);
ParaFile& GuiSettingsFile = *new ParaFile(ParaFile::WholeFile);
ParaFile& UsersFile = *new ParaFile(ParaFile::WholeFile);
ParaFile& StorageFile = *new ParaFile(ParaFile::WholeFile);
ParaFile& SpindleMappingFile = *new ParaFile(ParaFile::WholeFile);
ParaFile& LogicArrayFile = *new ParaFile(ParaFile::WholeFile);
ParaFile& DealerFile = *new ParaFile(ParaFile::WholeFile);
ParaFile& ModbusTableFile = *new ParaFile(ParaFile::WholeFile);
ParaFile& HotkeysFile = *new ParaFile(ParaFile::WholeFile);

void CloseParameterFile(ParaFile& file)
{
    constexpr int UserLog = LogUserActions;
    if (file.IsOpened()) {
        if (file.IsModified()) {
            LogMessage(UserLog | LogError, "#PARAMETERS warning: file %s not written!", file.GetName().c_str());
            // The program ends: the log is all that is left to tell.
            if (!file.Write())
                LogMessage(UserLog | LogError, "#PARAMETERS: file %s could not be written", file.GetName().c_str());
        }
        // Closing follows the write whatever its result. A second call for the same file then
        // finds it closed and writes nothing.
        file.Close();
    } else if (Parameters::IsStartupDone()) {
        LogMessage(UserLog | LogWarning, "#PARAMETERS warning: file %s already closed", file.GetName().c_str());
    }
}
