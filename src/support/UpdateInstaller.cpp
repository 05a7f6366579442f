/*
 * Installs the scheduled package, provided its file still exists.
 */
#include "support/UpdateInstaller.h"

#include "support/ProgUpdate.h"

#include <filesystem>

int UpdateInstaller::RunAfterShutdown(std::string& error)
{
    error.clear();
    if (m_package.empty())
        return 0;
    // Cleared before the attempt, so a second call returns 0 even if this one fails.
    const std::string package = m_package;
    m_package.clear();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(package, ec)) {
        error = "update package " + package + " is gone";
        return -1;
    }
    return ProgUpdate::RunInstall(ProgUpdate::InstallCommand(package), error);
}
