/*
 * Moves groups of settings between their registered owners and one archive of named sections, in
 * which macro and icon files travel as sections of their own. Export checks the target, has the
 * owners fill a temporary file and gives that the target's name at the end. Import first reads and
 * stages all it will take, and only then commits the files and hands the section bodies to the
 * owners, in the order of the archive. Owners have to be registered before, as a group without one
 * is passed over. The outcome of the last import stays in members that the queries at the end
 * read.
 */
#include "parameters/ParameterArchive.h"

#include "foundation/Folders.h"
#include "foundation/GuardedFolders.h"
#include "foundation/LogMessage.h"
#include "foundation/MacroFolders.h"
#include "parameters/ArchiveSection.h"
#include "parameters/CarriedFile.h"
#include "parameters/EditorProgram.h"
#include "parameters/GeneralSettings.h"
#include "parameters/ParaFile.h"
#include "parameters/ParameterSections.h"
#include "parameters/Parameters.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace PS = ParameterSections;
namespace fs = std::filesystem;

namespace {

// Keys naming a program the controller starts.
bool IsProgramPathKey(std::string_view key)
{
    return key == "ExternEditorPath" || key == "MaintPdfName";
}

// Keys that reach past the right of the group that carries them: they need
// the machine right whichever group carries them, and a refusal names them
// together. The external editor is started for every user who edits a
// program; the remote-support server and its authority choose who takes
// over the machine in Help > Remote Support, which needs that right.
struct GuardedKeys {
    const char* name;
    std::string_view keys[2];
};
constexpr GuardedKeys Guarded[] = {
    {ParameterArchive::ExternalEditor, {"ExternerEditor", "ExternEditorPath"}},
    {ParameterArchive::RemoteSupportServer, {"SupportServer", "SupportCaFile"}},
};

// Gives the guard that lists the key in either of its two places, or null for a key that needs no
// right beyond that of its group.
const GuardedKeys* GuardOf(std::string_view key)
{
    for (const GuardedKeys& guard : Guarded)
        if (key == guard.keys[0] || key == guard.keys[1])
            return &guard;
    return nullptr;
}

bool IsInside(const std::string& path, const std::string& folder)
{
    // A folder that is not set contains nothing; made absolute, an empty name could stand for some
    // real folder.
    if (folder.empty())
        return false;
    std::string base = Utils::MakeAbsolutePath(folder);
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    // The added slash makes whole folder names count: /data/conf2 is not inside /data/conf, though
    // the text begins alike. `path` must be absolute already, as only the folder is made so here.
    return path == base || path.rfind(base + "/", 0) == 0;
}

// The first table group whose section stands twice in the archive; "" when
// none does. Macro and icon sections carry one file each and repeat.
std::string RepeatedGroup(const ParaFile& archive)
{
    int seen = 0;
    for (std::size_t i = 0; i < archive.GetLineCount(); ++i) {
        const std::string& line = archive.GetLine(i);
        if (!ParaFile::IsSectionHeader(line))
            continue;
        const std::string name = line.substr(1, line.size() - 2);
        const int flag = PS::GetSectionFlag(name);
        // Sections with no known flag may repeat too, as Import passes over them.
        if (flag == 0 || flag == PS::Macros || flag == PS::Icons)
            continue;
        // `seen` holds the flags met so far, so a flag that is already in it marks the second
        // section of its group.
        if ((seen & flag) != 0)
            return name;
        seen |= flag;
    }
    return {};
}

CarriedFile::Kind KindOf(int flag)
{
    return flag == PS::Macros ? CarriedFile::Kind::Macro : CarriedFile::Kind::Icon;
}

} // namespace

ParameterArchive::ParameterArchive() = default;

// Only the pointer is kept: an owner has to stay alive until it is replaced or taken out by a call
// with null.
void ParameterArchive::Register(int flag, ArchiveSection* owner)
{
    if (owner == nullptr)
        m_owners.erase(flag);
    else
        m_owners[flag] = owner;
}

// From here on the given pair is used; without this call the folders are asked for anew each time
// and follow later changes of the settings.
void ParameterArchive::SetFolders(const std::string& macroFolder, const std::string& iconFolder)
{
    m_folders = {macroFolder, iconFolder};
    m_fixedFolders = true;
}

ParameterArchive::Folders ParameterArchive::CurrentFolders() const
{
    if (m_fixedFolders)
        return m_folders;
    return {Utils::GetMacroFolder(), Utils::GetIconFolder()};
}

bool ParameterArchive::IsAllowedFolder(const std::string& folder)
{
    // Made absolute before the comparison, because IsInside compares texts and a relative name
    // would match neither folder.
    const std::string path = Utils::MakeAbsolutePath(folder);
    return IsInside(path, Utils::GetConfigFolder()) || IsInside(path, Utils::GetResourceFolder());
}

// On reading, a line beginning with '[' ends its section, so the rest of the group would be lost.
// `from` has to be the first line behind the group's own header, which begins that way too.
bool ParameterArchive::CheckCarriedLines(const ParaFile& archive, std::size_t from, const std::string& section)
{
    for (std::size_t i = from; i < archive.GetLineCount(); ++i) {
        const std::string& line = archive.GetLine(i);
        if (!line.empty() && line[0] == '[') {
            m_lastError = "section " + section + " has a line beginning with '[': " + line;
            return false;
        }
    }
    return true;
}

// Gives the reason why no archive may be written to `path`, or "" when it may. The order counts:
// table files and carried names are refused first, then the backup folder is let through, and only
// then are the guarded folders around it looked at.
std::string ParameterArchive::RefusedTarget(const std::string& path, Use use) const
{
    if (Parameters::IsTableFile(path))
        return path + " is a table file of the parameter folder";
    std::error_code ec;
    // Resolves links and ".." in the part of the path that exists, so the target may be a new
    // file, and another spelling of the same folder is still recognised.
    const fs::path target = fs::weakly_canonical(fs::absolute(path, ec), ec);
    if (!ec) {
        const Folders folders = CurrentFolders();
        const auto carried = [&](CarriedFile::Kind kind, const std::string& folder) {
            std::error_code folderError;
            const fs::path resolved = fs::weakly_canonical(folder, folderError);
            // Only a file directly in the folder counts, and only under a name that this kind of
            // carried file accepts.
            return !folderError && target.parent_path() == resolved &&
                   CarriedFile::IsSafeName(kind, target.filename().string());
        };
        // Carried by the next export: each one would hold all the ones before.
        if (carried(CarriedFile::Kind::Macro, folders.macros))
            return path + " would be carried as a macro file";
        if (carried(CarriedFile::Kind::Icon, folders.icons))
            return path + " would be carried as an icon file";
    }
    // Whatever its name, a file is applied where the controller or the
    // desktop reads it: only the parameter folder's backup folder takes an
    // archive, and the user data folder a desktop icon's.
    std::string backupFolder = Utils::GetBackupFolder();
    // A slash at the end would count as an empty last element of the path and disturb the
    // comparison by elements below.
    while (backupFolder.size() > 1 && backupFolder.back() == '/')
        backupFolder.pop_back();
    std::error_code backupError;
    const fs::path backup = fs::weakly_canonical(backupFolder, backupError);
    // Seen from a backup folder /b, the target /b/x gives "x" and is let through. /c/x gives
    // "../c/x" and goes on to the checks below, as does the folder itself, which gives ".".
    const fs::path inBackup = target.lexically_relative(backup);
    if (!ec && !backupError && !inBackup.empty() && *inBackup.begin() != ".." && inBackup != ".")
        return {};
    const GuardedFolder guarded = GuardedFolderOf(path);
    const std::string where = GuardedFolderPath(guarded);
    switch (guarded) {
    case GuardedFolder::Parameters:
        return path + " lies in the parameter folder " + where + ", where only the backup folder takes archives";
    case GuardedFolder::UserData:
        if (use != Use::DesktopIcon)
            return path + " lies in the user data folder " + where + ", whose archives the desktop icons apply";
        break;
    case GuardedFolder::Macros:
        return path + " lies in the macro folder " + where;
    case GuardedFolder::StartFiles:
        // When the place found differs from the general one, the message names that desktop
        // folder; otherwise the target is a start entry or lies in a hidden folder.
        if (const std::string place = GuardedPlaceOf(path); place != where)
            return path + " lies in the desktop's folder " + place +
                   ", whose files the desktop and the controller "
                   "apply by themselves";
        return path + " is a start entry of the desktop or lies in a hidden folder of " + where;
    case GuardedFolder::None:
        break;
    }
    return {};
}

bool ParameterArchive::Export(const std::string& path, int flags, Use use)
{
    m_lastError = RefusedTarget(path, use);
    if (!m_lastError.empty()) {
        LogMessage(LogUserActions | LogError, "Export of %s refused: %s", path.c_str(), m_lastError.c_str());
        return false;
    }
    // Built beside the target and renamed at the end: a failed export keeps
    // the archive that was there.
    std::string temp = path + ".XXXXXX";
    // The six X are replaced inside `temp`, which then holds the name of the file created. It lies
    // in the target's folder and so on the same file system, which the rename at the end needs.
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        m_lastError = "cannot create " + path;
        return false;
    }
    ::close(fd);
    ParaFile archive(ParaFile::SectionWriter);
    const bool withModules = (flags & PS::ModuleAddresses) != 0;
    const Folders folders = CurrentFolders();
    // Reading the empty file binds the archive to the temporary name, and that is where Write
    // stores the text.
    bool ok = archive.Open(temp);
    for (const int flag : PS::ExportOrder) {
        // After a failure the remaining groups are passed over, so none of them can change
        // m_lastError.
        if (!ok || (flags & flag) == 0)
            continue;
        if (flag == PS::Macros) {
            std::string file;
            if (!CarriedFile::ExportMacros(folders.macros, archive, file)) {
                m_lastError = "macro file " + file + " has a line beginning with '['";
                ok = false;
            }
            continue;
        }
        if (flag == PS::Icons) {
            CarriedFile::ExportIcons(folders.icons, archive);
            continue;
        }
        const auto owner = m_owners.find(flag);
        if (owner == m_owners.end())
            continue;
        const std::string name = PS::GetSectionName(flag);
        archive.AddSection(name);
        // Counted after the header has been added, so that CheckCarriedLines looks only at what
        // the owner wrote.
        const std::size_t first = archive.GetLineCount();
        owner->second->Export(archive, withModules);
        ok = CheckCarriedLines(archive, first, name);
    }
    if (ok && !archive.Write()) {
        m_lastError = "cannot write " + path;
        ok = false;
    }
    // The target is replaced only after the complete text has been written under the temporary
    // name.
    if (ok && std::rename(temp.c_str(), path.c_str()) != 0) {
        m_lastError = "cannot write " + path;
        ok = false;
    }
    if (!ok) {
        archive.Close(); // else it would be written back when destroyed
        ::unlink(temp.c_str());
        LogMessage(LogUserActions | LogError, "Export of %s failed: %s", path.c_str(), m_lastError.c_str());
    }
    return ok;
}

// Has the owner export the group into a file in memory and picks the first line with the key, so
// the current value comes in the form an archive gives it. Without an owner or such a line the
// result is "", and the callers then add nothing.
std::string ParameterArchive::CurrentLine(int flag, const std::string& key) const
{
    const auto owner = m_owners.find(flag);
    if (owner == m_owners.end())
        return {};
    ParaFile current(ParaFile::SectionWriter);
    current.KeepInMemory();
    owner->second->Export(current, false);
    for (std::size_t i = 0; i < current.GetLineCount(); ++i)
        if (ParaFile::KeyOf(current.GetLine(i)) == key)
            return current.GetLine(i);
    return {};
}

// Moves the lines of the current section into `body` and leaves out or replaces those that may not
// be taken. MacroDir and IconDir also change `folders`, in which Import stages the files of later
// sections, so their place in the archive counts. Nothing live is changed here.
void ParameterArchive::ReadBody(ParaFile& archive, ParaFile& body, Folders& folders, bool confirm, int flag)
{
    // Each line is moved into the body: a large archive is not held twice.
    for (std::string line = archive.TakeNextLine(); !line.empty(); line = archive.TakeNextLine()) {
        const std::string key(ParaFile::KeyOf(line));
        const auto eq = line.find('=');
        const std::string value = eq == std::string::npos ? std::string() : line.substr(eq + 1);
        // ExternEditorPath has to pass twice: the right and the check of the file here, then the
        // question to the user below, as it also names a program.
        if (const GuardedKeys* guard = GuardOf(key)) {
            // Refused: the group keeps the value it has, as an archive
            // without the key would clear it.
            std::string why;
            if (m_gate && !m_gate(PS::MachineParameters)) {
                why = "no right";
                // A guard covers two keys, but its name is to stand in the list of refusals only
                // once.
                if (std::find(m_refused.begin(), m_refused.end(), guard->name) == m_refused.end())
                    m_refused.push_back(guard->name);
            } else if (key == "ExternEditorPath" && !value.empty() && !EditorProgram::IsChosenFile(value))
                why = "not an executable file";
            if (!why.empty()) {
                LogMessage(LogUserActions | LogWarning, "%s=%s from %s not taken: %s", key.c_str(), value.c_str(),
                           archive.GetName().c_str(), why.c_str());
                if (const std::string kept = CurrentLine(flag, key); !kept.empty())
                    body.AddLine(kept);
                continue;
            }
        }
        if (key == "MacroDir" || key == "IconDir") {
            if (!IsAllowedFolder(value)) {
                LogMessage(LogUserActions | LogWarning, "%s=%s ignored: outside the parameter and home folders",
                           key.c_str(), value.c_str());
                continue;
            }
            (key == "MacroDir" ? folders.macros : folders.icons) = Utils::MakeAbsolutePath(value);
        } else if (IsProgramPathKey(key) && !value.empty()) {
            // Without `confirm`, or with nobody set to ask, the answer counts as no. An empty path
            // names no program and does not come here.
            if (!confirm || !m_askPath || !m_askPath(key, value)) {
                LogMessage(LogUserActions | LogWarning, "%s=%s from %s not taken", key.c_str(), value.c_str(),
                           archive.GetName().c_str());
                if (const std::string kept = CurrentLine(flag, key); !kept.empty())
                    body.AddLine(kept);
                continue;
            }
        }
        // The line is given away here; `key` and `value` are copies, so the tests above could use
        // them freely.
        body.AddLine(std::move(line));
    }
}

// False means that nothing was taken. Sections refused for want of a right, files that could not
// be staged and groups that could not be saved do not fail the import; refusals and unsaved groups
// are listed in members.
bool ParameterArchive::Import(const std::string& path, int flags)
{
    // The follow-up actions belong to this import alone.
    m_unsaved.clear();
    m_imported = 0;
    m_refused.clear();
    m_carried.clear();
    m_lastError.clear();
    // Module addresses live inside the machine and I/O groups: a refusal of
    // theirs is named with those.
    if ((flags & PS::ModuleAddresses) != 0 && m_gate && !m_gate(PS::ModuleAddresses)) {
        flags &= ~PS::ModuleAddresses;
        m_refused.push_back("ModuleAddresses");
        LogMessage(LogUserActions | LogWarning, "module addresses of %s refused: no right", path.c_str());
    }
    // On real hardware the addresses are taken only after a yes; with nobody set to ask they are
    // left out. That is a choice and not a missing right, so m_refused gets no entry.
    if ((flags & PS::ModuleAddresses) != 0 && TheGeneralSettings()->UsesHardware() &&
        (!m_askModules || !m_askModules()))
        flags &= ~PS::ModuleAddresses;
    // Nothing left to take: done when a refusal is there to be named.
    if (flags == 0)
        return !m_refused.empty();
    ParaFile archive(ParaFile::SectionReader);
    if (!archive.Open(path)) {
        m_lastError = path + ": " + archive.ReadProblem();
        LogMessage(LogUserActions | LogError, "Import of %s failed: %s", path.c_str(), m_lastError.c_str());
        return false;
    }
    // Taken only now, as the two tests above may have cleared the flag.
    const bool withModules = (flags & PS::ModuleAddresses) != 0;

    // Read everything and stage the carried files first: nothing live
    // changes before the whole archive has been read.
    struct Step {
        int flag = 0;
        std::unique_ptr<ParaFile> body;
        std::optional<CarriedFile> file;
    };
    // Export writes each table group once; one given again would be taken
    // and written again (an archive of empty sections, once for each),
    // and which one counts would depend on the group: refused as unreadable.
    if (const std::string twice = RepeatedGroup(archive); !twice.empty()) {
        m_lastError = path + ": the section " + twice + " appears more than once";
        LogMessage(LogUserActions | LogError, "Import of %s failed: %s", path.c_str(), m_lastError.c_str());
        return false;
    }
    std::vector<Step> steps;
    Folders folders = CurrentFolders();
    // Found before any line is taken, with one entry for each section; CarriedFile::Read gets the
    // entry of its own section.
    const std::vector<std::size_t> bodies = CarriedFile::SectionBodies(archive);
    std::size_t section = 0;
    for (std::string name = archive.NextSection(); !name.empty(); name = archive.NextSection(), ++section) {
        const int flag = PS::GetSectionFlag(name);
        // The I/O mapping is also read when only the module addresses are wanted, since they are
        // stored in it. `section` counts skipped sections too, or it would no longer match
        // `bodies`.
        if ((flag & flags) == 0 && !(flag == PS::IoMapping && withModules))
            continue;
        if (m_gate && !m_gate(flag)) {
            // Macro and icon sections repeat, one for each file, but the group is named once.
            if (std::find(m_refused.begin(), m_refused.end(), name) == m_refused.end())
                m_refused.push_back(name);
            LogMessage(LogUserActions | LogWarning, "%s section of %s refused: no right", name.c_str(), path.c_str());
            continue;
        }
        Step step;
        step.flag = flag;
        if (flag == PS::Macros || flag == PS::Icons) {
            CarriedFile file = CarriedFile::Read(KindOf(flag), archive, bodies.at(section));
            std::string why;
            // Staged in the folders as they stand at this point, with any MacroDir or IconDir
            // taken from the sections before this one.
            if (!file.Stage(flag == PS::Macros ? folders.macros : folders.icons, why)) {
                LogMessage(LogUserActions | LogWarning, "%s section of %s skipped: %s", name.c_str(), path.c_str(),
                           why.c_str());
                // This step has neither file nor body: the loop below applies nothing for it but
                // still sets its flag in m_imported.
                steps.push_back(std::move(step));
                continue;
            }
            step.file.emplace(std::move(file));
        } else {
            step.body = std::make_unique<ParaFile>();
            ReadBody(archive, *step.body, folders, true, flag);
        }
        steps.push_back(std::move(step));
    }

    // Everything is in the steps now.
    archive.Close();
    // Live settings and files change only from here on. The steps run in the order of the archive.
    for (Step& step : steps) {
        m_imported |= step.flag;
        if (step.file) {
            step.file->Commit();
            if (step.file->HasTarget())
                m_carried.push_back({step.flag, step.file->GetName()});
            continue;
        }
        if (!step.body)
            continue;
        const auto owner = m_owners.find(step.flag);
        if (owner == m_owners.end())
            continue;
        // A group whose owner returns false is named in m_unsaved, and the import goes on with the
        // next one.
        if (!owner->second->Import(*step.body, withModules))
            m_unsaved.push_back(PS::GetSectionName(step.flag));
        // Freed as soon as the owner is done, so the memory for a large archive shrinks step by
        // step.
        step.body.reset();
        // Module addresses have no section of their own, so the I/O mapping that brings them sets
        // their flag, which ImportedModuleAddresses reads.
        if (step.flag == PS::IoMapping && withModules)
            m_imported |= PS::ModuleAddresses;
    }
    return true;
}

// True after either group: a new I/O mapping counts as a change of the machine parameters.
bool ParameterArchive::ImportedMachineParameters() const
{
    return (m_imported & (PS::MachineParameters | PS::IoMapping)) != 0;
}
bool ParameterArchive::ImportedToolList() const
{
    return (m_imported & PS::ToolList) != 0;
}
bool ParameterArchive::ImportedOffsets() const
{
    return (m_imported & PS::Offsets) != 0;
}
bool ParameterArchive::ImportedUserVariables() const
{
    return (m_imported & PS::UserVariables) != 0;
}
bool ParameterArchive::ImportedModuleAddresses() const
{
    return (m_imported & PS::ModuleAddresses) != 0;
}
bool ParameterArchive::ImportedMacros() const
{
    return (m_imported & PS::Macros) != 0;
}
