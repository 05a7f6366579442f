/*
 * Reads a folder tree from disk into nested items and turns a chosen item back into the path of
 * its archive. ScanFolder replaces the previous tree and sets the base folder that FileFor builds
 * on, so it has to run first. Scan calls itself once per subfolder, and a folder it cannot list
 * simply gets no children.
 */
#include "parameters/PredefinedSetTree.h"

#include "foundation/Folders.h"
#include "foundation/LogMessage.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

bool IsAddons(std::string name)
{
    // Taken as unsigned char because tolower is undefined for negative values, which a plain char
    // may hold.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name == "addons";
}

} // namespace

void PredefinedSetTree::ScanFolder(const std::string& folder, const std::string& name)
{
    m_baseFolder = (fs::path(folder) / name).string();
    m_root = Item{name, {}};
    Scan(m_baseFolder, m_root);
}

void PredefinedSetTree::Scan(const std::string& path, Item& parent)
{
    std::vector<std::string> folders;
    std::vector<std::string> files;
    std::error_code ec;
    for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.')
            continue;
        if (it->is_directory(ec))
            folders.push_back(name);
        else if (Utils::MatchFileNameNoCase(name, "*.ini"))
            files.push_back(name);
    }
    // The directory iterator gives no fixed order, so sorting keeps the tree the same from scan to
    // scan.
    std::sort(folders.begin(), folders.end());
    std::sort(files.begin(), files.end());
    for (const std::string& name : folders) {
        LogMessage(LogUserActions | LogMessageLevel, "parameter dir found: %s", name.c_str());
        if (IsAddons(name))
            continue;
        // The reference from back() stays valid during the recursion, which adds only to the new
        // child's own list.
        parent.children.push_back(Item{name, {}});
        Scan((fs::path(path) / name).string(), parent.children.back());
    }
    for (const std::string& name : files) {
        LogMessage(LogUserActions | LogMessageLevel, "parameter file found: %s", name.c_str());
        parent.children.push_back(Item{name.substr(0, name.rfind('.')), {}});
    }
}

// With base folder "p/sets", the path {"Mill", "Steel"} gives "p/sets/Mill/Steel.ini".
std::string PredefinedSetTree::FileFor(const std::vector<std::string>& itemPath) const
{
    std::string relative;
    for (const std::string& text : itemPath)
        relative += (relative.empty() ? "" : "/") + text;
    return m_baseFolder + "/" + relative + ".ini";
}
