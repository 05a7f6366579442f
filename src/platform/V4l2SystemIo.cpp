#include "platform/V4l2Io.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#ifdef DZ_HAVE_LIBV4L2
#include <libv4l2.h>
#endif

namespace {

class SystemIo final : public V4l2Io {
public:
    std::vector<std::string> ListNodes() override
    {
        std::vector<std::pair<int, std::string>> nodes;
        if (DIR* dir = opendir("/dev")) {
            while (const dirent* entry = readdir(dir)) {
                const std::string name = entry->d_name;
                if (name.rfind("video", 0) != 0 || name.size() == 5)
                    continue;
                char* end = nullptr;
                const long number = std::strtol(name.c_str() + 5, &end, 10);
                if (end != nullptr && *end == '\0')
                    nodes.emplace_back(static_cast<int>(number), "/dev/" + name);
            }
            closedir(dir);
        }
        std::sort(nodes.begin(), nodes.end());
        std::vector<std::string> paths;
        for (auto& node : nodes)
            paths.push_back(std::move(node.second));
        return paths;
    }

    int Open(const std::string& path) override
    {
#ifdef DZ_HAVE_LIBV4L2
        return v4l2_open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
#else
        return ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
#endif
    }

    void Close(int fd) override
    {
#ifdef DZ_HAVE_LIBV4L2
        v4l2_close(fd);
#else
        ::close(fd);
#endif
    }

    int Ioctl(int fd, unsigned long request, void* arg) override
    {
        int result = 0;
        do {
#ifdef DZ_HAVE_LIBV4L2
            result = v4l2_ioctl(fd, request, arg);
#else
            result = ::ioctl(fd, request, arg);
#endif
        } while (result == -1 && errno == EINTR);
        return result;
    }

    void* Map(int fd, std::size_t length, off_t offset) override
    {
#ifdef DZ_HAVE_LIBV4L2
        void* address = v4l2_mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, offset);
#else
        void* address = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, offset);
#endif
        return address == MAP_FAILED ? nullptr : address;
    }

    void Unmap(void* address, std::size_t length) override
    {
#ifdef DZ_HAVE_LIBV4L2
        v4l2_munmap(address, length);
#else
        ::munmap(address, length);
#endif
    }

    bool WaitReadable(int fd, int timeoutMs) override
    {
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, timeoutMs) > 0 && (p.revents & POLLIN) != 0;
    }

    // The streaming thread polls with a short timeout and then sees its stop flag.
    void Interrupt(int) override
    {}
};

} // namespace

V4l2Io& V4l2Io::System()
{
    static SystemIo io;
    return io;
}
