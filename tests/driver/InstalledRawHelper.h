#pragma once
// The raw-network helper as the package installs it, for tests that run the
// program's link as an ordinary user: owned by root and one group, 0750, with
// cap_net_raw. Needs root.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace InstalledRawHelper {

// Copies the built helper to path (its folder must exist) and installs it so;
// "" when done, else why the test is skipped.
inline std::string Install(const std::string& built, const std::string& path, gid_t group)
{
    std::error_code ec;
    std::filesystem::copy_file(built, path, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec)
        return "cannot copy " + built + ": " + ec.message();
    if (chown(path.c_str(), 0, group) != 0 || chmod(path.c_str(), 0750) != 0)
        return "cannot give " + path + " to root and group " + std::to_string(group);
    if (std::system(("setcap cap_net_raw+ep '" + path + "' 1>&2").c_str()) != 0)
        return "this file system keeps no file capabilities";
    return "";
}

} // namespace InstalledRawHelper
