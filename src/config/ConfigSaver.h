#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

class ConfigModel;
class GeneralSettings;
class ParaFile;
class SettingsStore;

// Saves the configuration dialog's working state in one step: builds and
// validates the new records (refusing axis values the validation would
// change: nothing typed is stored as something else), writes the I/O mapping table and the parameter
// table each to a temporary sibling and renames both only when both were
// written, then publishes all three records in one store call. A failure
// changes neither file, nor the published records, nor the files in memory.
// A typed axis value the store would change: the least or most it may be
// is `bound`, below or above which `typed` lies.
struct AxisConflict {
    int channel = -1;
    std::string key; // the value's key ("WorkAcceler")
    double typed = 0;
    double bound = 0;
};

class ConfigSaver {
public:
    // Fills the emptied mapping table; true when the live mapping was
    // written, false when the records read from the file were kept (no
    // hardware), so I/O edits were not stored. None: there is no live
    // mapping, the table keeps the records it holds.
    using MappingWriter = std::function<bool(ParaFile&, const GeneralSettings&)>;
    // Receives the # variables the operator typed, after the publication.
    using VariableWriter = std::function<void(const std::vector<std::pair<int, double>>&)>;

    struct Result {
        bool saved = false;
        std::string file;   // the file that failed
        std::string reason; // why
        bool mappingFromFile = false;
        // Whether the save changed what is stored: the files or the typed variables.
        bool changed = false;
        // The axis values the validation of the axis parameters would have
        // stored otherwise than typed, in the order the rules derive them;
        // any of them refuses the save.
        std::vector<AxisConflict> conflicts;
    };

    ConfigSaver(SettingsStore& store, ParaFile& parameterFile, ParaFile& mappingFile, MappingWriter writeMapping,
                VariableWriter writeVariables);

    Result Save(ConfigModel& model);

private:
    SettingsStore& m_store;
    ParaFile& m_parameterFile;
    ParaFile& m_mappingFile;
    MappingWriter m_writeMapping;
    VariableWriter m_writeVariables;
};
