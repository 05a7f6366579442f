/*
 * Writes NC program files for the editor, the new-program command and teach-in. All three go
 * through Replace, which refuses guarded folders, stages the new content, commits it and logs the
 * outcome. The callers differ only in where the text comes from.
 */
#include "mainwindow/NcFileEdit.h"

#include "foundation/Folders.h"
#include "foundation/LogMessage.h"
#include "parameters/StagedFiles.h"
#include "widgets/ProgramText.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

bool Replace(const std::string& path, const std::string& text)
{
    if (NcFileEdit::GuardedFolderOf(path) != NcFileEdit::GuardedFolder::None) {
        LogMessage(LogUserActions | LogError, "Could not create NC_File: %s (a folder the NC editor may not write)",
                   path.c_str());
        return false;
    }
    StagedFiles files;
    // Commit runs only after a successful Stage; when either fails, the log takes the reason from
    // the same StagedFiles object.
    if (files.Stage(path, text) && files.Commit()) {
        LogMessage(LogUserActions | LogMessageLevel, "Create NC_File: %s", path.c_str());
        return true;
    }
    LogMessage(LogUserActions | LogError, "Could not create NC_File: %s (%s)", path.c_str(), files.Reason().c_str());
    return false;
}

} // namespace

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
    // Binary mode keeps the line endings as recorded.
    std::ifstream in(teachLog, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // A file that could not be opened has its fail bit set and ends here. An empty one passes,
    // since inserting no characters marks `text` as failed and not `in`.
    if (!in.good() && !in.eof()) {
        LogMessage(LogUserActions | LogError, "Could not read %s", teachLog.c_str());
        return false;
    }
    // The chosen file is replaced like every saved program: a link there is
    // replaced, the file it pointed to is never written.
    if (!Replace(target, text.str()))
        return false;
    // Removed only after the target is written, so a failed copy keeps the recording. The
    // error_code overload does not throw, and the result stays true because the program already
    // exists.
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
    return Utils::GetUserDataFolder() + "/" + TeachInFileName;
}
