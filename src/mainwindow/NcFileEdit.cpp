#include "mainwindow/NcFileEdit.h"

#include "foundation/Folders.h"
#include "foundation/LogMessage.h"
#include "foundation/MacroFolders.h"
#include "parameters/StagedFiles.h"
#include "widgets/ProgramText.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// Links and ".." resolved as far as the path exists; a path that cannot be
// resolved is compared as written, made absolute.
fs::path Resolved(const std::string& path)
{
    std::error_code ec;
    const fs::path absolute = fs::absolute(path, ec);
    if (ec)
        return fs::path(path).lexically_normal();
    fs::path resolved = fs::weakly_canonical(absolute, ec);
    return ec ? absolute.lexically_normal() : resolved;
}

bool IsInside(const fs::path& path, const std::string& folder)
{
    if (folder.empty())
        return false;
    const fs::path relative = path.lexically_relative(Resolved(folder));
    return !relative.empty() && *relative.begin() != "..";
}

bool Replace(const std::string& path, const std::string& text)
{
    if (NcFileEdit::GuardedFolderOf(path) != NcFileEdit::GuardedFolder::None) {
        LogMessage(LogUserActions | LogError, "Could not create NC_File: %s (a folder the NC editor may not write)",
                   path.c_str());
        return false;
    }
    StagedFiles files;
    if (files.Stage(path, text) && files.Commit()) {
        LogMessage(LogUserActions | LogMessageLevel, "Create NC_File: %s", path.c_str());
        return true;
    }
    LogMessage(LogUserActions | LogError, "Could not create NC_File: %s (%s)", path.c_str(), files.Reason().c_str());
    return false;
}

} // namespace

NcFileEdit::GuardedFolder NcFileEdit::GuardedFolderOf(const std::string& path)
{
    const fs::path resolved = Resolved(path);
    // The macro folder first: it may lie inside the parameter folder.
    for (GuardedFolder folder : {GuardedFolder::Macros, GuardedFolder::Parameters})
        if (IsInside(resolved, FolderPath(folder)))
            return folder;
    return GuardedFolder::None;
}

std::string NcFileEdit::FolderPath(GuardedFolder folder)
{
    switch (folder) {
    case GuardedFolder::Macros:
        return Utils::GetMacroFolder();
    case GuardedFolder::Parameters:
        return Utils::GetConfigFolder();
    case GuardedFolder::None:
        break;
    }
    return {};
}

bool NcFileEdit::UsesExternalEditor(bool externalOn, const std::string& editorPath)
{
    return externalOn && !editorPath.empty();
}

bool NcFileEdit::Save(const std::string& path, const std::string& utf8Text)
{
    return Replace(path, utf8Text);
}

bool NcFileEdit::CreateWithHeader(const std::string& path, const std::string& appName, std::time_t now)
{
    return Replace(path, ProgramText::NewProgramHeader(appName, now));
}

bool NcFileEdit::TakeOverTeachIn(const std::string& teachLog, const std::string& target)
{
    std::ifstream in(teachLog, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!in.good() && !in.eof()) {
        LogMessage(LogUserActions | LogError, "Could not read %s", teachLog.c_str());
        return false;
    }
    // The chosen file is replaced like every saved program: a link there is
    // replaced, the file it pointed to is never written.
    if (!Replace(target, text.str()))
        return false;
    std::error_code ec;
    std::filesystem::remove(teachLog, ec);
    return true;
}

std::vector<std::string> NcFileEdit::EditorCommand(const std::string& editor, const std::string& file)
{
    return {editor, file};
}

std::string NcFileEdit::TeachLogPath()
{
    return Utils::GetUserDataFolder() + "/TeachLog.txt";
}
