/*
 * Reads and stores the operator's macro and icon folders, and checks that the folders the program
 * writes to are writable. Paths are made relative to the configuration when stored and absolute
 * when read. The overloads without settings forward to those that take them, using the active
 * settings. CreateMissingFolders belongs before CheckFolderAccess, which then reports a folder
 * that could not be made.
 */
#include "foundation/MacroFolders.h"

#include "foundation/FolderSettings.h"
#include "foundation/Folders.h"
#include "foundation/TextMark.h"

#include <filesystem>

namespace Utils {

std::string GetMacroFolder()
{
    return GetMacroFolder(FolderSettings::Active());
}
std::string GetIconFolder()
{
    return GetIconFolder(FolderSettings::Active());
}
std::string GetMacroFolder(const FolderSettings& folders)
{
    return MakeAbsolutePath(folders.GetMacroDir());
}
std::string GetIconFolder(const FolderSettings& folders)
{
    return MakeAbsolutePath(folders.GetIconDir());
}
void SetMacroFolder(const std::string& path)
{
    SetMacroFolder(FolderSettings::Active(), path);
}
void SetIconFolder(const std::string& path)
{
    SetIconFolder(FolderSettings::Active(), path);
}
void SetMacroFolder(FolderSettings& folders, const std::string& path)
{
    folders.SetMacroDir(MakeConfigRelativePath(path));
}
void SetIconFolder(FolderSettings& folders, const std::string& path)
{
    folders.SetIconDir(MakeConfigRelativePath(path));
}

bool CheckFolderAccess(std::string& messages)
{
    // The null pointer becomes an empty std::function, which leaves the messages untranslated.
    return CheckFolderAccess(messages, nullptr);
}

bool CheckFolderAccess(std::string& messages, const std::function<std::string(const std::string&)>& translate)
{
    return CheckFolderAccess(FolderSettings::Active(), messages, translate);
}

void CreateMissingFolders(const FolderSettings& folders)
{
    for (const std::string& folder :
         {GetConfigFolder(), GetMacroFolder(folders), GetUserDataFolder(), GetBackupFolder()}) {
        std::error_code ec;
        // File system errors arrive in ec instead of being thrown. If the existence test itself
        // fails, nothing is created.
        if (!std::filesystem::exists(folder, ec) && !ec)
            std::filesystem::create_directories(folder, ec); // a failure shows in the access check
    }
}

bool CheckFolderAccess(const FolderSettings& folders, std::string& messages,
                       const std::function<std::string(const std::string&)>& translate,
                       std::vector<std::string>* blocked)
{
    struct Check {
        std::string folder;
        const char* line;
    };
    // Each text is also what translate receives, line feed included, so rewording one changes what
    // the translator is asked for.
    const Check checks[] = {
        {GetConfigFolder(), TextMark("Parameter File Folder has no access rights.\n")},
        {GetMacroFolder(folders), TextMark("Macro File Folder has no access rights.\n")},
        {GetUserDataFolder(), TextMark("Logfile Folder has no access rights.\n")},
        {GetBackupFolder(), TextMark("Backup Folder has no access rights.\n")},
        {GetTempFolder(), TextMark("Tempfile Folder has no access rights.\n")},
    };
    bool all = true;
    // Goes on after a failure, so one call reports all blocked folders.
    for (const Check& c : checks) {
        if (TestFolderWritable(c.folder))
            continue;
        all = false;
        if (blocked)
            blocked->push_back(c.folder);
        std::string line = c.line;
        if (translate) {
            std::string t = translate(c.line);
            // An empty translation leaves the original text in place.
            if (!t.empty())
                line = t;
        }
        // The operator must find the folder to give it the rights.
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
        // The line feed taken off above returns after the path, giving "Backup Folder has no
        // access rights. (folder)" on one line. Text already in messages is kept.
        messages += line + " (" + c.folder + ")\n";
    }
    return all;
}

} // namespace Utils
