/*
 * Keeps password hashes by key in a separate file inside the given folder. Each call opens that
 * file afresh, so no hash is cached here. Reads fall back to the locked entry; writes make the
 * file owner-only before storing the hash.
 */
#include "users/UserSecrets.h"

#include "foundation/LogMessage.h"
#include "parameters/ParaFile.h"
#include "users/PasswordHasher.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

UserSecrets::UserSecrets(std::string folder) : m_folder(std::move(folder))
{}

std::string UserSecrets::Path() const
{
    return (std::filesystem::path(m_folder) / FileName).string();
}

std::string UserSecrets::Read(const std::string& key) const
{
    std::error_code ec;
    ParaFile file;
    std::string value;
    // An empty folder would leave a bare file name, resolved against the working directory, so it
    // yields the locked entry at once.
    if (m_folder.empty() || !std::filesystem::exists(Path(), ec) || !file.Open(Path()) || !file.GetValue(key, value) ||
        !PasswordHasher::IsHash(value))
        return PasswordHasher::Locked;
    return value;
}

bool UserSecrets::Write(const std::string& key, const std::string& password, const PasswordHasher& hasher) const
{
    return WriteHash(key, hasher.Hash(password));
}

bool UserSecrets::WriteHash(const std::string& key, const std::string& hash) const
{
    std::error_code ec;
    std::filesystem::create_directories(m_folder, ec);
    const std::string path = Path();
    // The secrets stay in a file of their own: a link in its place is refused.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == ELOOP)
            LogMessage(LogUserActions | LogError, "%s is a symbolic link: the password is not stored", path.c_str());
        return false;
    }
    // The mode passed to open counts only for a file it creates; fchmod also tightens an existing
    // one before the hash goes in.
    const bool secured = ::fchmod(fd, 0600) == 0;
    if (::close(fd) != 0 || !secured)
        return false;
    ParaFile file;
    if (!file.Open(path))
        return false;
    file.SetValue(key, hash);
    return file.Write();
}
