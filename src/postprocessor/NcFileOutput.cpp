/*
 * Writes program text so that it arrives whole or is taken back. The first Put opens the output,
 * either a temporary file beside the target or the target itself for appending, and later pieces
 * follow on. Commit flushes, closes and, for a new file, renames it over the target; Discard
 * undoes everything when Commit fails or is never reached. The first error is remembered and
 * refuses all later pieces.
 */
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

} // namespace

bool NcFileOutput::Write(const std::string& path, const std::string& text, bool append, std::string& error)
{
    NcFileStream out(path, append);
    // The result can be ignored, because Commit reports an error remembered by Put.
    out.Put(text);
    return out.Commit(error);
}

NcFileStream::NcFileStream(std::string path, bool append) : m_path(std::move(path)), m_append(append)
{}

NcFileStream::~NcFileStream()
{
    Discard();
}

bool NcFileStream::CanCreate(const std::string& path, std::string& error)
{
    std::string temp;
    const int fd = CreateSiblingTempFile(path, 0600, temp);
    if (fd < 0) {
        error = Reason("cannot create a file beside", path, errno);
        return false;
    }
    ::close(fd);
    ::unlink(temp.c_str());
    return true;
}

bool NcFileStream::Open()
{
    // Set before anything can fail, so that Put does not try again and Discard still cleans up.
    m_opened = true;
    if (m_append) {
        // A link is refused: appending would write into whatever file it names.
        m_created = ::access(m_path.c_str(), F_OK) != 0;
        m_fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (m_fd < 0) {
            m_error = Reason("cannot open", m_path, errno);
            return false;
        }
        // Moves to the end for the writes to come and yields the length Discard cuts back to.
        const off_t length = ::lseek(m_fd, 0, SEEK_END);
        if (length < 0) {
            m_error = Reason("cannot write", m_path, errno);
            return false;
        }
        m_oldLength = length;
        // Only from here on may Discard alter the target.
        m_appending = true;
        return true;
    }
    m_fd = CreateSiblingTempFile(m_path, 0666, m_temp);
    if (m_fd < 0) {
        m_error = Reason("cannot create a file beside", m_path, errno);
        return false;
    }
    return true;
}

bool NcFileStream::Put(std::string_view text)
{
    if (!m_opened && !Open())
        return false;
    if (!m_error.empty())
        return false;
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        // One write may take only part: if 600 of 1000 bytes go out, the next round sends the
        // remaining 400.
        const ssize_t n = ::write(m_fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            m_error = Reason("cannot write", m_append ? m_path : m_temp, errno);
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

bool NcFileStream::Commit(std::string& error)
{
    // The empty piece opens the file if nothing was put, so an empty text still makes a file, and
    // it brings up any earlier error.
    if (!Put({})) {
        error = m_error;
        Discard();
        return false;
    }
    const std::string& written = m_append ? m_path : m_temp;
    // The data must be on disk before the rename; otherwise a crash could leave the target's name
    // on an incomplete file.
    if (::fsync(m_fd) != 0) {
        error = Reason("cannot write", written, errno);
        Discard();
        return false;
    }
    const int fd = m_fd;
    // Cleared before the close, since the descriptor is not to be closed again even if close
    // reports an error.
    m_fd = -1;
    if (::close(fd) != 0) {
        error = Reason("cannot close", written, errno);
        Discard();
        return false;
    }
    // The rename swaps the file in one step, so a reader finds either the old program or the new
    // one.
    if (!m_append && std::rename(m_temp.c_str(), m_path.c_str()) != 0) {
        error = Reason("cannot replace", m_path, errno);
        Discard();
        return false;
    }
    m_temp.clear();
    // Turns the destructor's Discard into a no-op, so the committed file stays.
    m_opened = false;
    m_appending = false;
    return true;
}

void NcFileStream::Discard()
{
    if (!m_opened)
        return;
    m_opened = false;
    if (!m_append) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        if (!m_temp.empty())
            ::unlink(m_temp.c_str());
        m_temp.clear();
        return;
    }
    // The old length back (best effort); a file the stream made goes again.
    // Only the file the stream itself opened: an open refused (a link, say)
    // leaves whatever lies at the name untouched.
    if (m_fd < 0 && m_appending)
        m_fd = ::open(m_path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    // With 500 bytes before and 200 appended, the file is cut back to 500. If Commit had already
    // closed it, it was reopened just above for this.
    if (m_fd >= 0 && m_appending) {
        if (m_created)
            ::unlink(m_path.c_str());
        else if (::ftruncate(m_fd, m_oldLength) != 0) {}
    }
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_appending = false;
}
