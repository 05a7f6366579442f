/*
 * Picks the lock folder from the environment, accepting only an absolute path and otherwise using
 * the configuration folder.
 */
#include "app/InstanceLockFolder.h"

#include "foundation/Folders.h"

#include <cstdlib>

std::string InstanceLockFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/')
        return std::string(runtime) + "/dodizor2";
    return Utils::GetConfigFolder();
}
