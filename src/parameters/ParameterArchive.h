#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

class ArchiveSection;
class ParaFile;

// Parameter archives: one ".ini" text file holding any selection of the
// configuration groups, each as a "[name]" section (see ParameterSections).
//
// Export writes the archive beside its target and renames it into place, so
// a failed export keeps an older archive of that name. Import reads the whole
// archive and stages every carried file before anything live changes; an
// archive that cannot be read changes nothing. Archives come from outside:
// carried files stay inside their folder, folders named by the archive are
// taken only inside the parameter or home folder, and a path of a program
// the controller would start is taken only when the operator confirms it.
class ParameterArchive {
public:
    // Asked before an import that includes module addresses while hardware
    // modules are in use; false keeps the connected modules.
    using ModuleQuestion = std::function<bool()>;
    // Asked for a program path an archive brings ("ExternEditorPath",
    // "MaintPdfName"); false keeps the current value.
    using PathQuestion = std::function<bool(const std::string& key, const std::string& path)>;
    // Whether the current user may change a group (one flag of
    // ParameterSections, ModuleAddresses included).
    using SectionGate = std::function<bool(int flag)>;

    ParameterArchive();

    // The owner of a group; null removes it. A group without an owner is
    // left out of exports and skipped on import. Not owned.
    void Register(int flag, ArchiveSection* owner);
    // The folders of carried macro and icon files; by default the configured
    // ones at the time of each call.
    void SetFolders(const std::string& macroFolder, const std::string& iconFolder);
    void SetModuleQuestion(ModuleQuestion ask) { m_askModules = std::move(ask); }
    void SetPathQuestion(PathQuestion ask) { m_askPath = std::move(ask); }
    // Asked for every group an import would take; a refused one is left as
    // it is and listed in RefusedSections. None: every group is taken.
    void SetSectionGate(SectionGate gate) { m_gate = std::move(gate); }

    // What an export is for: a backup anywhere the controller and the
    // desktop apply nothing, or a desktop icon's archive, which lies in the
    // user data folder.
    enum class Use { Backup, DesktopIcon };
    // Writes the selected groups; false when the archive could not be
    // written, its path is a table file or a carried file of the macro or
    // icon folder, lies where the controller or the desktop applies files
    // (GuardedFolderOf; the parameter folder's backup folder and, for an
    // icon, the user data folder excepted), or a carried line would end its
    // section (GetLastError says why).
    bool Export(const std::string& path, int flags, Use use = Use::Backup);
    // Imports the selected groups in archive order; true when the archive was
    // read to its end. An archive that cannot be read (or is larger than a
    // settings file may be) changes nothing; GetLastError says why.
    bool Import(const std::string& path, int flags);

    const std::string& GetLastError() const { return m_lastError; }
    // The groups of the last Import that are in use but whose table file
    // could not be written.
    const std::vector<std::string>& UnsavedSections() const { return m_unsaved; }
    // The names RefusedSections gives the external editor's keys and the
    // remote-support server's, which need the machine right in any group
    // (the gate is asked for MachineParameters).
    static constexpr const char* ExternalEditor = "ExternalEditor";
    static constexpr const char* RemoteSupportServer = "RemoteSupportServer";
    // The groups the last Import carried and the gate refused, each once.
    const std::vector<std::string>& RefusedSections() const { return m_refused; }
    // The groups the last Import took.
    int GetImportedSections() const { return m_imported; }
    // The macro and icon files the last Import put in place (or removed),
    // each with its group, in archive order.
    struct Carried {
        int flag = 0;
        std::string name;
    };
    const std::vector<Carried>& CarriedFiles() const { return m_carried; }
    bool ImportedMachineParameters() const;
    bool ImportedToolList() const;
    bool ImportedOffsets() const;
    bool ImportedUserVariables() const;
    bool ImportedModuleAddresses() const;
    bool ImportedMacros() const;

    // Whether a folder an archive names may be used.
    static bool IsAllowedFolder(const std::string& folder);

    // Why an archive may not be written at `path` (it would replace a table
    // file, a later export would carry it as a macro or icon file, or it
    // lies where files are applied); "" when it may.
    std::string RefusedTarget(const std::string& path, Use use = Use::Backup) const;

private:
    struct Folders {
        std::string macros;
        std::string icons;
    };

    Folders CurrentFolders() const;
    // The body lines up to the first empty line or the end, with the lines
    // an archive may not set replaced by the group's current ones; MacroDir
    // and IconDir accepted into `folders`. `confirm`: ask for program paths
    // (else keep the current ones).
    void ReadBody(ParaFile& archive, ParaFile& body, Folders& folders, bool confirm, int flag);
    // The line the group's owner writes for the key now; empty when none.
    std::string CurrentLine(int flag, const std::string& key) const;
    bool CheckCarriedLines(const ParaFile& archive, std::size_t from, const std::string& section);

    std::map<int, ArchiveSection*> m_owners;
    Folders m_folders;
    bool m_fixedFolders = false;
    ModuleQuestion m_askModules;
    PathQuestion m_askPath;
    SectionGate m_gate;
    std::string m_lastError;
    std::vector<std::string> m_unsaved;
    std::vector<std::string> m_refused;
    std::vector<Carried> m_carried;
    int m_imported = 0;
};
