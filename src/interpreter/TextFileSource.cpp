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

namespace {

// Reads count bytes, from offset or (offset < 0) the file position, through
// interruptions and short reads; less only at end of file or on error.
int64_t ReadWhole(int fd, char* buffer, int64_t count, int64_t offset)
{
    int64_t done = 0;
    while (done < count) {
        const auto left = static_cast<size_t>(count - done);
        const ssize_t n =
            offset < 0 ? ::read(fd, buffer + done, left) : ::pread(fd, buffer + done, left, offset + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    return done;
}

class DiskFileReader : public TextFileReader {
public:
    explicit DiskFileReader(int fd) : m_fd(fd) {}
    ~DiskFileReader() override { ::close(m_fd); }
    DiskFileReader(const DiskFileReader&) = delete;
    DiskFileReader& operator=(const DiskFileReader&) = delete;

    int64_t ReadAt(char* buffer, int64_t count, int64_t offset) override
    {
        return offset < 0 ? 0 : ReadWhole(m_fd, buffer, count, offset);
    }
    std::string ChangeStamp() override
    {
        struct stat st {};
        if (::fstat(m_fd, &st) != 0)
            return "unknown";
        return std::to_string(st.st_ctim.tv_sec) + "." + std::to_string(st.st_ctim.tv_nsec) + " " +
               std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + " " +
               std::to_string(st.st_size);
    }

private:
    int m_fd;
};

} // namespace

std::unique_ptr<TextFileReader> DiskFileSource::TakeReader()
{
    // Its own descriptor of the same open file: a file replaced under the
    // same name later is not read in its place.
    const int fd = m_fd < 0 ? -1 : ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        return nullptr;
    return std::make_unique<DiskFileReader>(fd);
}

int64_t DiskFileSource::Read(char* buffer, int64_t count)
{
    // read() returns at most about 2 GiB per call: ReadWhole loops until done.
    return ReadWhole(m_fd, buffer, count, -1);
}

void DiskFileSource::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}
