#include "foundation/GuardedFolders.h"

#include "foundation/Folders.h"
#include "foundation/MacroFolders.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>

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

// A desktop entry by its name, wherever it lies (a menu or desktop folder
// the desktop reads), or anything hidden in the home folder: the
// desktop's and the shell's own settings.
bool IsStartFile(const fs::path& path)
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
