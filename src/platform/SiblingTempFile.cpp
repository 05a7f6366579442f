/*
 * Creates a uniquely named file beside a target, drawing new random names until one is free or 100
 * attempts are spent.
 */
#include "platform/SiblingTempFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

int CreateSiblingTempFile(const std::string& target, mode_t mode, std::string& tempPath)
{
    // "/a/b.txt" splits into "/a/" and "b.txt". A bare name leaves the folder empty, which means
    // the current directory.
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    thread_local std::mt19937_64 random{std::random_device{}()};
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[24];
        std::snprintf(suffix, sizeof(suffix), ".%016llx", static_cast<unsigned long long>(random()));
        std::string path = folder + "." + name + suffix;
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) {
            tempPath = std::move(path);
            return fd;
        }
        // Only a name already taken is worth another try.
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}
