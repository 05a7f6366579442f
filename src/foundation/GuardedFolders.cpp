#include "foundation/GuardedFolders.h"

#include "foundation/Folders.h"
#include "foundation/MacroFolders.h"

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

} // namespace

GuardedFolder GuardedFolderOf(const std::string& path)
{
    const fs::path resolved = Resolved(path);
    // The macro folder first: it may lie inside the parameter folder.
    for (GuardedFolder folder : {GuardedFolder::Macros, GuardedFolder::Parameters})
        if (IsInside(resolved, GuardedFolderPath(folder)))
            return folder;
    return GuardedFolder::None;
}

std::string GuardedFolderPath(GuardedFolder folder)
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
