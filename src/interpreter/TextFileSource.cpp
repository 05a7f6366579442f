#include "interpreter/TextFileSource.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

DiskFileSource::~DiskFileSource()
{
    Close();
}

bool DiskFileSource::Open(const std::string& path)
{
    Close();
    // Without O_NONBLOCK, opening a named pipe would wait for a writer for
    // ever; only regular files are program texts.
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (m_fd < 0)
        return false;
    struct stat st {};
    if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        Close();
        return false;
    }
    return true;
}

int64_t DiskFileSource::Size()
{
    struct stat st {};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        return -1;
    return static_cast<int64_t>(st.st_size);
}

int64_t DiskFileSource::Read(char* buffer, int64_t count)
{
    // read() returns at most about 2 GiB per call, so loop until done.
    int64_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(m_fd, buffer + done, static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    return done;
}

void DiskFileSource::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}
