#include "parameters/StagedFiles.h"

#include "foundation/LogMessage.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool WriteAllStaged(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

} // namespace

StagedFiles::~StagedFiles()
{
    Discard();
}

bool StagedFiles::Fail(Failure failure, const std::string& path, const std::string& reason)
{
    m_failure = failure;
    m_failedFile = path;
    m_reason = reason;
    return false;
}

bool StagedFiles::Stage(const std::string& path, const std::string& text)
{
    // The new text replaces the named file itself. A symbolic link there is
    // replaced too, never written through: its target may be any file the
    // user can write, far from the folder being saved.
    struct stat st {};
    const bool exists = ::lstat(path.c_str(), &st) == 0;
    const bool link = exists && S_ISLNK(st.st_mode);
    // A device or pipe of that name is not the operator's file to replace.
    if (exists && !link && !S_ISREG(st.st_mode))
        return Fail(Failure::CannotWrite, path, "not a regular file");
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return Fail(Failure::CannotCreate, path, std::strerror(errno));
    const mode_t perms = exists && S_ISREG(st.st_mode) ? (st.st_mode & 07777) : 0644;
    bool ok = ::fchmod(fd, perms) == 0 && WriteAllStaged(fd, text.data(), text.size()) && ::fsync(fd) == 0;
    const int error = errno;
    ok = (::close(fd) == 0) && ok;
    if (!ok) {
        ::unlink(temp.c_str());
        return Fail(Failure::CannotWrite, path, std::strerror(error != 0 ? error : errno));
    }
    if (link)
        m_replacedLinks.push_back(path);
    m_entries.push_back({temp, path});
    return true;
}

bool StagedFiles::Commit()
{
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (::rename(m_entries[i].temp.c_str(), m_entries[i].target.c_str()) != 0) {
            // Those renamed already stay: their siblings are gone.
            const int error = errno;
            const std::string failed = m_entries[i].target;
            m_entries.erase(m_entries.begin(), m_entries.begin() + static_cast<std::ptrdiff_t>(i));
            Discard();
            return Fail(Failure::CannotRename, failed, std::strerror(error));
        }
    }
    for (const Entry& e : m_entries) {
        // The renames themselves survive a power loss once the folder is synced.
        std::filesystem::path folder = std::filesystem::path(e.target).parent_path();
        if (folder.empty())
            folder = std::filesystem::current_path();
        const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    }
    for (const std::string& link : m_replacedLinks)
        LogMessage(LogUserActions | LogWarning,
                   "%s was a symbolic link: the saved file replaced it, the file it pointed to is unchanged",
                   link.c_str());
    m_replacedLinks.clear();
    m_entries.clear();
    return true;
}

void StagedFiles::Discard()
{
    for (const Entry& e : m_entries)
        ::unlink(e.temp.c_str());
    m_entries.clear();
    m_replacedLinks.clear();
}
