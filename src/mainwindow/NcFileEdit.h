#pragma once

#include "foundation/GuardedFolders.h"

#include <ctime>
#include <string>
#include <vector>

// Writing an NC program the operator edits or creates, apart from the
// editor windows: the built-in editor's text, a new file's header for an
// external editor, the teach-in file taken over as a new program.
class NcFileEdit {
public:
    // The NC editor writes into no guarded folder.
    using GuardedFolder = ::GuardedFolder;
    static GuardedFolder GuardedFolderOf(const std::string& path) { return ::GuardedFolderOf(path); }
    static std::string FolderPath(GuardedFolder folder) { return GuardedFolderPath(folder); }

    // The external editor only when it is switched on and named.
    static bool UsesExternalEditor(bool externalOn, const std::string& editorPath);
    // Replaces the file with the text, UTF-8 as typed, through a temporary
    // sibling, so a failed write keeps the old program; logged either way.
    // Each write here refuses a path in a guarded folder.
    static bool Save(const std::string& path, const std::string& utf8Text);
    // A new file holding only the header of a new program.
    static bool CreateWithHeader(const std::string& path, const std::string& appName, std::time_t now);
    // Copies the teach-in file to the target and removes it when the copy
    // succeeded; false keeps it.
    static bool TakeOverTeachIn(const std::string& teachLog, const std::string& target);
    // Program and file as two arguments, blanks and all: no shell splits them.
    static std::vector<std::string> EditorCommand(const std::string& editor, const std::string& file);
    // TeachInFileName in the user's data folder.
    static std::string TeachLogPath();
};
