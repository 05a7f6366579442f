#pragma once

#include <string>
#include <vector>

// A start entry for the program (a Desktop Entry ".desktop" file): written to
// $XDG_DATA_HOME/applications (default ~/.local/share/applications) and
// copied to the desktop folder that `xdg-user-dir DESKTOP` names when that
// folder exists.
class DesktopShortcut {
public:
    std::string name;        // the link file name; ".lnk" becomes ".desktop"
    std::string target;      // the program to start
    std::string description; // the Comment
    std::string folder;      // working folder (Path)
    std::vector<std::string> arguments;

    // The file text.
    std::string Text() const;
    // Writes the entry (atomically, mode 0755) and its copy on the desktop
    // when there is a desktop folder; false when the entry would be the
    // program's own or a file could not be written (added to `unwritten`).
    [[nodiscard]] bool Create(std::vector<std::string>* unwritten = nullptr) const;

    // ".lnk" at the end of a name becomes ".desktop"; other names get
    // ".desktop" appended unless they already end in it.
    static std::string FileName(const std::string& name);
    // The package's own menu entry: an entry of this name in the user's
    // applications folder would replace it for every start from the menu.
    static constexpr const char* ProgramEntry = "dodizor2.desktop";
    // Whether the name's file would be the program's own entry (letter case
    // ignored).
    static bool IsProgramEntry(const std::string& name);
    // The entry files of this name that exist already (the applications
    // folder's and the desktop's copy): Create replaces them.
    static std::vector<std::string> ExistingFiles(const std::string& name);
    // One argument of an Exec line, quoted when it holds a reserved
    // character, with '%' doubled.
    static std::string QuoteExecArgument(const std::string& argument);
    // A value of a string key: backslash, line breaks and tabs escaped.
    static std::string EscapeValue(const std::string& value);
};

// The entry as a one-call service for the dialogs; false when not written
// (DesktopShortcut::Create).
[[nodiscard]] bool CreateDesktopShortcut(const std::string& name, const std::string& target,
                                         const std::string& description, const std::string& folder,
                                         const std::vector<std::string>& arguments,
                                         std::vector<std::string>* unwritten = nullptr);
