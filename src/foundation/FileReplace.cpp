#include "foundation/FileReplace.h"

#include "foundation/LogMessage.h"

#include <filesystem>

namespace FileReplace {

bool MayWrite(const std::string& path, const Question& ask)
{
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::symlink_status(path, ec);
    // A folder in the way is no file to lose: the writing fails with its reason.
    if (!std::filesystem::exists(status) || std::filesystem::is_directory(status))
        return true;
    const bool agreed = ask && ask(path);
    LogMessage(LogUserActions | LogMessageLevel, "%s is there already: %s", path.c_str(), agreed ? "replaced" : "kept");
    return agreed;
}

} // namespace FileReplace
