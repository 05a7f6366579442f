#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

// Makes a folder take no new file for as long as the object lives, root
// included: its mode becomes read-only, and the folder is marked immutable,
// which root cannot pass over either. Holds() tells whether a file made
// there fails (a file system without the mark under root: not).
class UnwritableFolder {
public:
    explicit UnwritableFolder(std::string path) : m_path(std::move(path))
    {
        ::chmod(m_path.c_str(), 0555);
        m_immutable = SetImmutable(true);
        const std::string probe = m_path + "/.unwritable-probe";
        const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            ::unlink(probe.c_str());
        }
        m_holds = fd < 0;
    }
    ~UnwritableFolder()
    {
        if (m_immutable)
            SetImmutable(false);
        ::chmod(m_path.c_str(), 0755);
    }
    UnwritableFolder(const UnwritableFolder&) = delete;
    UnwritableFolder& operator=(const UnwritableFolder&) = delete;

    bool Holds() const { return m_holds; }

private:
    bool SetImmutable(bool on) const
    {
        const int fd = ::open(m_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return done;
    }

    std::string m_path;
    bool m_immutable = false;
    bool m_holds = false;
};
