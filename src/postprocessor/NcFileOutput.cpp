#include "postprocessor/NcFileOutput.h"

#include "platform/SiblingTempFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

std::string Reason(const std::string& what, const std::string& path, int err)
{
    return what + " " + path + ": " + std::strerror(err);
}

// Writes all of text to fd; errno is set on failure.
bool WriteAll(int fd, const std::string& text)
{
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

bool NcFileOutput::Write(const std::string& path, const std::string& text, bool append, std::string& error)
{
    if (append) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0) {
            error = Reason("cannot open", path, errno);
            return false;
        }
        const off_t oldLength = ::lseek(fd, 0, SEEK_END);
        if (oldLength < 0 || !WriteAll(fd, text) || ::fsync(fd) != 0) {
            const int err = errno;
            if (oldLength >= 0 && ::ftruncate(fd, oldLength) != 0) {} // best effort: the old length back
            ::close(fd);
            error = Reason("cannot write", path, err);
            return false;
        }
        if (::close(fd) != 0) {
            const int err = errno;
            if (::truncate(path.c_str(), oldLength) != 0) {}
            error = Reason("cannot close", path, err);
            return false;
        }
        return true;
    }
    std::string temp;
    const int fd = CreateSiblingTempFile(path, 0666, temp);
    if (fd < 0) {
        error = Reason("cannot create a file beside", path, errno);
        return false;
    }
    if (!WriteAll(fd, text) || ::fsync(fd) != 0) {
        const int err = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        error = Reason("cannot write", temp, err);
        return false;
    }
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        error = Reason("cannot close", temp, err);
        return false;
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        error = Reason("cannot replace", path, err);
        return false;
    }
    return true;
}
