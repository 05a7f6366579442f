/*
 * Resolves an editor name to a program file, trying the entries of a colon-separated search path
 * in order until one holds an executable regular file.
 */
#include "parameters/EditorProgram.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

bool IsExecutableFile(const std::string& path)
{
    struct stat info {};
    // Folders usually carry the execute bit too, hence the test for a regular file.
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

} // namespace

std::string EditorProgram::Find(const std::string& name, const std::string& searchPath)
{
    if (name.empty())
        return {};
    if (name.find('/') != std::string::npos)
        return IsExecutableFile(name) ? name : std::string();
    size_t start = 0;
    // "<=" admits an empty last entry: "/usr/bin:" also searches the current folder.
    while (start <= searchPath.size()) {
        size_t end = searchPath.find(':', start);
        if (end == std::string::npos)
            end = searchPath.size();
        // An empty entry is the current folder.
        std::string candidate = end > start ? searchPath.substr(start, end - start) : std::string(".");
        candidate.push_back('/');
        candidate.append(name);
        if (IsExecutableFile(candidate))
            return candidate;
        start = end + 1;
    }
    return {};
}

bool EditorProgram::IsChosenFile(const std::string& path)
{
    // With a slash in the name, Find ignores the search path.
    return path.find('/') != std::string::npos && !Find(path, "").empty();
}
