/*
 * Chooses where the converted copy of a program goes, opens it and writes it. PathFor prefers the
 * folder of the input and falls back to PrivatePathFor, which makes the private folder on first
 * need and remembers it in m_privateFolder. Open compares its path with that folder to pick its
 * flags, so the path has to be asked for first.
 */
#include "import/ConvertedFile.h"

#include "foundation/Folders.h"
#include "foundation/GuardedFolders.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

ConvertedFile::ConvertedFile(std::string tempBase) : m_tempBase(std::move(tempBase))
{
    if (m_tempBase.empty())
        m_tempBase = Utils::GetTempFolder();
}

ConvertedFile::~ConvertedFile()
{
    // rmdir takes away only an empty folder, so a copy still inside keeps it.
    if (!m_privateFolder.empty())
        ::rmdir(m_privateFolder.c_str());
}

std::string ConvertedFile::FileName(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ConvertedFile::Folder(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    // For "/a.nc" the slash is at 0 and cutting there would leave an empty name.
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string ConvertedFile::WithoutExtension(const std::string& name)
{
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string ConvertedFile::PathFor(const std::string& input, const std::string& name)
{
    const std::string folder = Folder(input);
    // The root folder is dropped before joining, so that the result is "/name" and not "//name".
    const std::string beside = (folder == "/" ? "" : folder) + "/" + name;
    // A program in the macro or parameter folder gets its copy elsewhere: no
    // import writes there.
    if (::access(folder.c_str(), W_OK) == 0 && GuardedFolderOf(beside) == GuardedFolder::None)
        return beside;
    return PrivatePathFor(name);
}

std::string ConvertedFile::PrivatePathFor(const std::string& name)
{
    // No other user can plant a file or link under the name the loader reads.
    if (m_privateFolder.empty()) {
        std::string tmpl = m_tempBase + "/dz-convert-XXXXXX";
        // mkdtemp fills in the X's within the string itself, so tmpl holds the real name
        // afterwards.
        if (::mkdtemp(tmpl.data()) != nullptr)
            m_privateFolder = tmpl;
    }
    return (m_privateFolder.empty() ? m_tempBase : m_privateFolder) + "/" + name;
}

int ConvertedFile::Open(const std::string& path) const
{
    const bool inPrivate = !m_privateFolder.empty() && path.rfind(m_privateFolder + "/", 0) == 0;
    int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC;
    // O_EXCL fails on a name that exists, which is why a private copy is unlinked first; elsewhere
    // an old copy is emptied and reused.
    flags |= inPrivate ? O_EXCL : O_TRUNC;
    if (inPrivate)
        ::unlink(path.c_str()); // our own copy of an earlier run
    return ::open(path.c_str(), flags, 0644);
}

bool ConvertedFile::WriteAll(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        // write may take only part of the text; done is where the next round goes on.
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}
