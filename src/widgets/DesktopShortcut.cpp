/*
 * Writes a freedesktop desktop entry into the user's applications folder and, where there is one,
 * a copy onto the desktop. Create refuses the program's own entry, builds the text once and writes
 * each copy through a temporary file. FileName settles the file's name for every method, so the
 * check for the own entry, the search for existing files and the writing agree on it. Arguments
 * are escaped twice: first as parts of a command line, then as a value of the entry file.
 */
#include "widgets/DesktopShortcut.h"

#include "foundation/LogMessage.h"
#include "widgets/ChildProcess.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

bool EndsWith(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Writes next to the destination and renames, so a reader never sees half a file.
bool WriteAtomically(const fs::path& path, const std::string& text)
{
    // The temporary file lies in the same folder because rename cannot cross file systems; mkstemp
    // replaces the six X with a unique ending.
    const std::string temp = path.string() + ".XXXXXX";
    std::string name = temp;
    const int fd = mkstemp(name.data());
    if (fd < 0)
        return false;
    // mkstemp makes the file readable by its owner only, and desktops commonly want the executable
    // bit on a launcher.
    bool ok = fchmod(fd, 0755) == 0;
    size_t done = 0;
    while (ok && done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        ok = n > 0;
        if (ok)
            done += static_cast<size_t>(n);
    }
    // The data is forced to disk before the rename, so that after a crash the final name does not
    // point to an empty file.
    ok = ok && fsync(fd) == 0;
    // close stands first so that it runs even when an earlier step has failed.
    ok = close(fd) == 0 && ok;
    ok = ok && std::rename(name.c_str(), path.c_str()) == 0;
    if (!ok)
        unlink(name.c_str());
    return ok;
}

fs::path ApplicationsFolder()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    // A relative value is ignored, as the base directory specification demands, and the default
    // below HOME is used.
    if (data && *data == '/')
        return fs::path(data) / "applications";
    const char* home = std::getenv("HOME");
    return fs::path(home ? home : "") / ".local/share/applications";
}

fs::path DesktopFolder()
{
    std::string out;
    // Without the tool, or when it fails, the path is empty, which callers take as no desktop
    // folder.
    if (ChildProcess::RunAndRead({"xdg-user-dir", "DESKTOP"}, &out) != 0)
        return {};
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

} // namespace

std::string DesktopShortcut::FileName(const std::string& name)
{
    // Plot.lnk and Plot both become Plot.desktop, and a name that already ends so is kept. The
    // endings are compared with case.
    if (EndsWith(name, ".lnk"))
        return name.substr(0, name.size() - 4) + ".desktop";
    return EndsWith(name, ".desktop") ? name : name + ".desktop";
}

std::string DesktopShortcut::QuoteExecArgument(const std::string& argument)
{
    static const std::string reserved = " \t\n\"'\\><~|&;$*?#()`";
    const bool quote = argument.empty() || argument.find_first_of(reserved) != std::string::npos;
    std::string out;
    if (quote)
        out += '"';
    for (char c : argument) {
        // A percent sign starts a field code in an Exec line, so it is doubled with or without
        // quotes: 50% off becomes "50%% off", quoted because of the space.
        if (c == '%')
            out += "%%";
        else if (quote && (c == '"' || c == '`' || c == '$' || c == '\\'))
            out += std::string("\\") + c;
        else
            out += c;
    }
    if (quote)
        out += '"';
    return out;
}

std::string DesktopShortcut::EscapeValue(const std::string& value)
{
    std::string out;
    for (char c : value) {
        switch (c) {
        // Backslashes added by QuoteExecArgument are doubled again here, so one backslash in an
        // argument ends up as four in the file. The reader undoes the value escapes first and the
        // quoting after.
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string DesktopShortcut::Text() const
{
    std::string exec = QuoteExecArgument(target);
    for (const std::string& a : arguments)
        exec += " " + QuoteExecArgument(a);
    std::string title = FileName(name);
    // FileName's result always ends in .desktop, whose 8 characters are cut off here. An empty
    // name leaves an empty title, and the target is shown instead.
    title = title.substr(0, title.size() - 8);
    std::string text = "[Desktop Entry]\nType=Application\nVersion=1.0\n";
    text += "Name=" + EscapeValue(title.empty() ? target : title) + "\n";
    if (!description.empty())
        text += "Comment=" + EscapeValue(description) + "\n";
    text += "Exec=" + EscapeValue(exec) + "\n";
    if (!folder.empty())
        text += "Path=" + EscapeValue(folder) + "\n";
    text += "Terminal=false\n";
    return text;
}

bool DesktopShortcut::IsProgramEntry(const std::string& name)
{
    const std::string file = fs::path(FileName(name)).filename().string();
    const std::string own = ProgramEntry;
    // Only the letters of the given name are lowered, so ProgramEntry has to be in lower case for
    // a match.
    return file.size() == own.size() && std::equal(file.begin(), file.end(), own.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == b;
           });
}

std::vector<std::string> DesktopShortcut::ExistingFiles(const std::string& name)
{
    std::vector<std::string> found;
    const fs::path file = fs::path(FileName(name)).filename();
    std::error_code ec;
    // symlink_status looks at the link itself, so a link whose target is gone still counts as an
    // existing file.
    for (const fs::path& folder : {ApplicationsFolder(), DesktopFolder()})
        if (!folder.empty() && fs::exists(fs::symlink_status(folder / file, ec)))
            found.push_back((folder / file).string());
    return found;
}

bool DesktopShortcut::Create(std::vector<std::string>* unwritten) const
{
    // Checked before any folder or file is made, so a refusal leaves the disk untouched.
    if (IsProgramEntry(name)) {
        LogMessage(LogUserActions | LogError, "Desktop shortcut %s refused: the program's own entry", name.c_str());
        return false;
    }
    const fs::path apps = ApplicationsFolder();
    std::error_code ec;
    // The error code is not looked at: if the folder could not be made, the write below fails and
    // is reported there.
    fs::create_directories(apps, ec);
    // Only the last path part is used, so a name with folders in it still lands directly in the
    // applications folder.
    const fs::path file = apps / fs::path(FileName(name)).filename();
    const std::string text = Text();
    const auto written = [unwritten, &text](const fs::path& path) {
        if (WriteAtomically(path, text))
            return true;
        LogMessage(LogUserActions | LogError, "Desktop shortcut %s could not be written", path.c_str());
        if (unwritten != nullptr)
            unwritten->push_back(path.string());
        return false;
    };
    // When the menu entry fails, the desktop copy is not tried, so unwritten then gains just this
    // one path.
    if (!written(file))
        return false;
    // The operator asked for an icon on the desktop: the menu entry alone is no success.
    const fs::path desktop = DesktopFolder();
    // A missing desktop folder counts as success, since there is no place for an icon; an existing
    // one must take the copy.
    return desktop.empty() || !fs::is_directory(desktop, ec) || written(desktop / file.filename());
}

bool CreateDesktopShortcut(const std::string& name, const std::string& target, const std::string& description,
                           const std::string& folder, const std::vector<std::string>& arguments,
                           std::vector<std::string>* unwritten)
{
    // The values fill the members in their order of declaration, so reordering those would
    // silently swap texts.
    return DesktopShortcut{name, target, description, folder, arguments}.Create(unwritten);
}
