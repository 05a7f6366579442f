/*
 * Stores one value as a key=value line in a file that is replaced as a whole. Write creates the
 * folders, fills a temporary sibling and renames it over the target, while Read scans the file for
 * the key. An empty path, the sign of a missing state folder, makes Read return an empty string
 * and Write return false.
 */
#include "platform/StateValueFile.h"

#include "platform/SiblingTempFile.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

namespace {

bool MakeFolders(const std::string& folder)
{
    if (folder.empty())
        return false;
    std::string path;
    std::size_t pos = 0;
    while (pos != std::string::npos) {
        // Starting at pos + 1 skips a leading slash: "/a/b" creates "/a" and then "/a/b".
        pos = folder.find('/', pos + 1);
        path = folder.substr(0, pos);
        if (path.empty())
            continue;
        if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    // EEXIST is also reported for a plain file, so the final path is checked to be a folder.
    struct stat st;
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// write may take only part of the text, so the loop continues from the bytes already done.
bool WriteAll(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

std::string StateValueFile::GetStateFolder()
{
    const char* state = std::getenv("XDG_STATE_HOME");
    // A relative path is ignored, as it would depend on the current directory.
    if (state && state[0] == '/')
        return std::string(state) + "/dodizor2";
    std::string home;
    if (const char* env = std::getenv("HOME"); env && env[0] == '/')
        home = env;
    else if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_dir && user->pw_dir[0] == '/')
        home = user->pw_dir;
    // Never a shared folder such as /tmp: without a home there is no state.
    return home.empty() ? std::string() : home + "/.local/state/dodizor2";
}

StateValueFile::StateValueFile(const std::string& fileName, const std::string& key) : m_key(key)
{
    if (const std::string folder = GetStateFolder(); !folder.empty())
        m_path = folder + "/" + fileName;
}

StateValueFile StateValueFile::AtPath(const std::string& path, const std::string& key)
{
    StateValueFile f;
    f.m_path = path;
    f.m_key = key;
    return f;
}

std::string StateValueFile::Read() const
{
    std::ifstream in(m_path, std::ios::binary);
    if (!in)
        return std::string();
    std::string line;
    const std::string prefix = m_key + "=";
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The first matching line wins, and the value may itself contain '=': with key "k",
        // "k=a=b" gives "a=b".
        if (line.compare(0, prefix.size(), prefix) == 0)
            return line.substr(prefix.size());
    }
    return std::string();
}

// The new file holds this one line only, so lines under other keys are not carried over.
bool StateValueFile::Write(const std::string& value) const
{
    if (m_path.empty())
        return false; // no state folder
    // A line break would split the entry, and a '=' in the key would blur where the value starts.
    if (value.find_first_of("\r\n") != std::string::npos || m_key.find_first_of("=\r\n") != std::string::npos)
        return false;
    const std::size_t slash = m_path.rfind('/');
    if (slash != std::string::npos && slash > 0 && !MakeFolders(m_path.substr(0, slash)))
        return false;
    std::string temp;
    const int fd = CreateSiblingTempFile(m_path, 0600, temp);
    if (fd < 0)
        return false;
    // The data must reach the disk before the rename, or a crash could leave the new name on an
    // incomplete file.
    const bool ok = WriteAll(fd, m_key + "=" + value + "\n") && ::fsync(fd) == 0;
    // close comes first in the condition, so the descriptor is released even when writing failed.
    if (::close(fd) != 0 || !ok) {
        ::unlink(temp.c_str());
        return false;
    }
    if (::rename(temp.c_str(), m_path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}
