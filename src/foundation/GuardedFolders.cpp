#include "foundation/GuardedFolders.h"

#include "foundation/Folders.h"
#include "foundation/MacroFolders.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <vector>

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

std::string HomeFolder()
{
    const char* home = std::getenv("HOME");
    return home != nullptr ? home : "";
}

bool EndsWithNoCase(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() &&
           std::equal(end.begin(), end.end(), text.end() - static_cast<std::ptrdiff_t>(end.size()), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

bool EqualsNoCase(const std::string& text, const std::string& other)
{
    return text.size() == other.size() && EndsWithNoCase(text, other);
}

bool Contains(const fs::path& folder, const std::string& other)
{
    if (other.empty())
        return false;
    const fs::path relative = Resolved(other).lexically_relative(folder);
    return !relative.empty() && *relative.begin() != "..";
}

// The base folders of the desktop's settings, data, state, cache and
// session, wherever the XDG variables put them: the session, its services
// and the program itself apply what lies there as the same files under the
// hidden folders of the home folder. A folder that holds the home or the
// temporary folder (or is the root) is not taken whole, only the places in
// it that start programs.
std::vector<fs::path> DesktopFolders(const std::string& home)
{
    std::vector<std::string> named;
    for (const char* single :
         {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
        if (const char* value = std::getenv(single))
            named.emplace_back(value);
    for (const char* list : {"XDG_CONFIG_DIRS", "XDG_DATA_DIRS"})
        if (const char* value = std::getenv(list))
            for (std::string_view rest = value; !rest.empty();) {
                const size_t colon = rest.find(':');
                named.emplace_back(rest.substr(0, colon));
                rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
            }
    const std::string temp = Utils::GetTempFolder();
    std::vector<fs::path> folders;
    for (std::string& folder : named) {
        // Relative names are not valid there: the desktop ignores them too.
        if (folder.empty() || folder[0] != '/')
            continue;
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        const fs::path base = Resolved(folder);
        const bool whole = base != base.root_path() && !Contains(base, home) && !Contains(base, temp);
        // As written too: the path may name the folder through its link.
        for (const fs::path& form : {base, fs::path(folder).lexically_normal()}) {
            if (whole)
                folders.push_back(form);
            else
                for (const char* starts : {"autostart", "systemd", "environment.d", "dbus-1"})
                    folders.push_back(form / starts);
        }
    }
    return folders;
}

// The desktop folder that holds the path, written or resolved; empty when none.
fs::path DesktopFolderOf(const fs::path& path)
{
    for (const fs::path& folder : DesktopFolders(HomeFolder())) {
        const fs::path relative = path.lexically_relative(folder);
        if (!relative.empty() && *relative.begin() != "..")
            return folder;
    }
    return {};
}

// A desktop entry by its name, wherever it lies (a menu or desktop folder
// the desktop reads), or anything hidden in the home folder (the desktop's
// and the shell's own settings).
bool IsEntryOrHidden(const fs::path& path)
{
    if (EndsWithNoCase(path.filename().string(), ".desktop"))
        return true;
    const std::string home = HomeFolder();
    if (home.empty())
        return false;
    // The home folder as written and resolved: a path may name it either way.
    fs::path relative = path.lexically_relative(Resolved(home));
    if (relative.empty() || *relative.begin() == "..")
        relative = path.lexically_relative(fs::path(home).lexically_normal());
    if (relative.empty() || *relative.begin() == "..")
        return false;
    for (const fs::path& part : relative)
        if (const std::string name = part.string(); name.size() > 1 && name[0] == '.')
            return true;
    return false;
}

// Such a file, or anything in the desktop's base folders where they lie
// outside the home folder's hidden ones.
bool IsStartFile(const fs::path& path)
{
    return IsEntryOrHidden(path) || !DesktopFolderOf(path).empty();
}

// The path's parts below the folder, written or resolved; empty when it
// lies outside.
fs::path PartsBelow(const fs::path& path, const std::string& folder)
{
    for (const fs::path& base : {Resolved(folder), fs::path(folder).lexically_normal()}) {
        const fs::path relative = path.lexically_relative(base);
        if (!relative.empty() && *relative.begin() != ".." && relative != ".")
            return relative;
    }
    return {};
}

bool IsAppliedBelowDataFolder(const fs::path& relative)
{
    if (relative.empty())
        return false;
    for (const fs::path& part : relative)
        if (const std::string name = part.string(); name.size() > 1 && name[0] == '.')
            return true;
    const std::string name = relative.filename().string();
    if (EndsWithNoCase(name, ".ini") || EndsWithNoCase(name, ".desktop"))
        return true;
    // The folder's own files only at its top: elsewhere nothing reads them.
    const std::string top = relative.string();
    return top.size() == name.size() && (EqualsNoCase(name, TeachInFileName) || EqualsNoCase(name, ControllerLogName));
}

} // namespace

bool IsAppliedDataFile(const std::string& path, const std::string& dataFolder)
{
    if (dataFolder.empty())
        return false;
    std::error_code ec;
    const fs::path written = fs::absolute(path, ec).lexically_normal();
    return IsAppliedBelowDataFolder(PartsBelow(Resolved(path), dataFolder)) ||
           (!ec && IsAppliedBelowDataFolder(PartsBelow(written, dataFolder)));
}

GuardedFolder GuardedFolderOf(const std::string& path)
{
    const fs::path resolved = Resolved(path);
    // The macro folder first: it may lie inside the parameter folder.
    for (GuardedFolder folder : {GuardedFolder::Macros, GuardedFolder::Parameters, GuardedFolder::UserData})
        if (IsInside(resolved, GuardedFolderPath(folder)))
            return folder;
    // As written too: the desktop reads a hidden folder's entries through a
    // link that leads elsewhere.
    std::error_code ec;
    const fs::path written = fs::absolute(path, ec).lexically_normal();
    return IsStartFile(resolved) || (!ec && IsStartFile(written)) ? GuardedFolder::StartFiles : GuardedFolder::None;
}

std::string GuardedPlaceOf(const std::string& path)
{
    const GuardedFolder folder = GuardedFolderOf(path);
    if (folder == GuardedFolder::StartFiles) {
        std::error_code ec;
        const fs::path resolved = Resolved(path);
        const fs::path written = fs::absolute(path, ec).lexically_normal();
        // Entries and hidden files are told as the home folder's.
        if (IsEntryOrHidden(resolved) || (!ec && IsEntryOrHidden(written)))
            return GuardedFolderPath(folder);
        fs::path place = DesktopFolderOf(resolved);
        if (place.empty() && !ec)
            place = DesktopFolderOf(written);
        if (!place.empty())
            return place.string();
    }
    return GuardedFolderPath(folder);
}

std::string GuardedFolderPath(GuardedFolder folder)
{
    switch (folder) {
    case GuardedFolder::Macros:
        return Utils::GetMacroFolder();
    case GuardedFolder::Parameters:
        return Utils::GetConfigFolder();
    case GuardedFolder::UserData:
        return Utils::GetUserDataFolder();
    case GuardedFolder::StartFiles:
        return HomeFolder();
    case GuardedFolder::None:
        break;
    }
    return {};
}
