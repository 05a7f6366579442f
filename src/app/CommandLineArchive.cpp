#include "app/CommandLineArchive.h"

#include "foundation/LogMessage.h"

#include <sys/stat.h>
#include <utility>

CommandLineArchive::CommandLineArchive(std::string path) : m_path(std::move(path))
{}

bool CommandLineArchive::Check() const
{
    if (!Given())
        return false;
    LogMessage(LogAlways | LogMessageLevel, "argument: %s", m_path.c_str());
    struct stat st {};
    // lstat: a dangling link is still something the operator named.
    return ::lstat(m_path.c_str(), &st) == 0;
}
