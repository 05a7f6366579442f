/*
 * Appends lines to a log file that is cut back in size when it is opened. Open trims the file to
 * its last KeepBytes bytes, opens it without following a symbolic link and swaps the new stream in
 * under m_mutex. Write, Close and IsOpen take the same mutex; a line written while no file is open
 * is dropped.
 */
#include "foundation/LogFile.h"

#include "platform/SiblingTempFile.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

LogFile::~LogFile()
{
    Close();
}

namespace {

bool WriteAllLog(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool IsSymbolicLink(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

} // namespace

bool LogFile::Trim(const std::string& path, int64_t keepBytes)
{
    // A link is no log of ours: Open replaces it, nothing is read through it.
    if (IsSymbolicLink(path))
        return true;
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    // A log that does not exist yet counts as trimmed; another error in reading its size is a
    // failure.
    if (ec)
        return !fs::exists(path);
    if (static_cast<int64_t>(size) <= keepBytes)
        return true;

    std::vector<char> tail(static_cast<size_t>(keepBytes));
    {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return false;
        // With a size of 1000 and keepBytes = 300, reading starts at byte 700; the cut may fall
        // inside a line.
        in.seekg(static_cast<std::streamoff>(size) - keepBytes);
        in.read(tail.data(), keepBytes);
        if (in.gcount() != keepBytes)
            return false;
    }
    std::string tmp;
    const int fd = CreateSiblingTempFile(path, 0644, tmp);
    if (fd < 0)
        return false;
    const bool written = WriteAllLog(fd, tail.data(), tail.size());
    // close stands first in the test so that the descriptor is closed even after a failed write.
    if (::close(fd) != 0 || !written) {
        ::unlink(tmp.c_str());
        return false;
    }
    // rename replaces the log in one step, so a failure keeps the old file
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
}

bool LogFile::Open(const std::string& path)
{
    // The result is ignored: a log that could not be trimmed is still appended to.
    Trim(path, KeepBytes);
    // Appends to the log itself: a symbolic link in its place is replaced by
    // a new log, never followed into the file it points to.
    const int flags = O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::open(path.c_str(), flags, 0644);
    bool replacedLink = false;
    if (fd < 0 && errno == ELOOP && IsSymbolicLink(path) && ::unlink(path.c_str()) == 0) {
        // O_EXCL makes this fail if something has taken the path again since the unlink.
        fd = ::open(path.c_str(), flags | O_EXCL, 0644);
        replacedLink = true;
    }
    if (fd < 0)
        return false;
    std::FILE* f = ::fdopen(fd, "ab");
    if (!f) {
        ::close(fd);
        return false;
    }
    {
        // The lock ends with this block because Write below takes the same mutex, which is not
        // recursive.
        std::lock_guard<std::mutex> g(m_mutex);
        if (m_file)
            std::fclose(m_file);
        m_file = f;
    }
    if (replacedLink)
        Write("the log file " + path +
              " was a symbolic link: replaced by this log, the file it pointed to is unchanged");
    return true;
}

void LogFile::Close()
{
    std::lock_guard<std::mutex> g(m_mutex);
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
}

bool LogFile::IsOpen() const
{
    std::lock_guard<std::mutex> g(m_mutex);
    return m_file != nullptr;
}

void LogFile::Write(std::string_view line)
{
    std::lock_guard<std::mutex> g(m_mutex);
    if (!m_file)
        return;
    std::fwrite(line.data(), 1, line.size(), m_file);
    std::fputc('\n', m_file);
    // Flushed at each line, so it does not wait in the stream's buffer if the program crashes.
    std::fflush(m_file);
}
