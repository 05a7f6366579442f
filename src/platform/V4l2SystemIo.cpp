/*
 * Implements V4l2Io with real system calls, sending each device call through libv4l2 when it is
 * usable and straight to the kernel otherwise. The choice is made once, in V4l2, and every method
 * asks there, so a descriptor or mapping made one way is also used and released that way. System
 * hands out the one shared instance.
 */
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

#include "platform/SharedLibrary.h"

#include <libv4l2.h>

namespace {

// libv4l2 converts the formats a camera sends; it loads when a camera is
// first opened. Without it the device is used as it comes.
struct LibV4l2 {
    SharedLibrary library{"libv4l2.so.0"};
    decltype(&::v4l2_open) v4l2_open = nullptr;
    decltype(&::v4l2_close) v4l2_close = nullptr;
    decltype(&::v4l2_ioctl) v4l2_ioctl = nullptr;
    decltype(&::v4l2_mmap) v4l2_mmap = nullptr;
    decltype(&::v4l2_munmap) v4l2_munmap = nullptr;

    LibV4l2()
    {
        library.Bind(v4l2_open, "v4l2_open");
        library.Bind(v4l2_close, "v4l2_close");
        library.Bind(v4l2_ioctl, "v4l2_ioctl");
        library.Bind(v4l2_mmap, "v4l2_mmap");
        library.Bind(v4l2_munmap, "v4l2_munmap");
    }
};

// Null when libv4l2 cannot be used.
const LibV4l2* V4l2()
{
    // Built on the first call, which C++ makes thread-safe; later calls get the same answer, so
    // the route cannot change while a device is open.
    static const LibV4l2 api;
    return api.library.Usable() ? &api : nullptr;
}

class SystemIo final : public V4l2Io {
public:
    std::vector<std::string> ListNodes() override
    {
        // Paired with the number so that video2 sorts before video10, which plain text order would
        // reverse.
        std::vector<std::pair<int, std::string>> nodes;
        if (DIR* dir = opendir("/dev")) {
            while (const dirent* entry = readdir(dir)) {
                const std::string name = entry->d_name;
                // Must begin with "video" and have something after it; the bare word has no
                // number.
                if (name.rfind("video", 0) != 0 || name.size() == 5)
                    continue;
                char* end = nullptr;
                const long number = std::strtol(name.c_str() + 5, &end, 10);
                // The number must reach the end of the name: video0 is taken, video0x is not.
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
        // Non-blocking, so a dequeue without a ready frame fails with EAGAIN instead of holding
        // the streaming thread past its stop flag.
        if (const LibV4l2* v4l2 = V4l2())
            return v4l2->v4l2_open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        return ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    }

    void Close(int fd) override
    {
        if (const LibV4l2* v4l2 = V4l2())
            v4l2->v4l2_close(fd);
        else
            ::close(fd);
    }

    int Ioctl(int fd, unsigned long request, void* arg) override
    {
        int result = 0;
        // A signal may break off the call before it is done, so it is repeated until it gives a
        // real result.
        do {
            if (const LibV4l2* v4l2 = V4l2())
                result = v4l2->v4l2_ioctl(fd, request, arg);
            else
                result = ::ioctl(fd, request, arg);
        } while (result == -1 && errno == EINTR);
        return result;
    }

    void* Map(int fd, std::size_t length, off_t offset) override
    {
        const LibV4l2* v4l2 = V4l2();
        void* address = v4l2 != nullptr
                            ? v4l2->v4l2_mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, offset)
                            : ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, offset);
        // mmap reports failure as MAP_FAILED, which is not null; callers of Map test for nullptr.
        return address == MAP_FAILED ? nullptr : address;
    }

    void Unmap(void* address, std::size_t length) override
    {
        if (const LibV4l2* v4l2 = V4l2())
            v4l2->v4l2_munmap(address, length);
        else
            ::munmap(address, length);
    }

    bool WaitReadable(int fd, int timeoutMs) override
    {
        pollfd p{fd, POLLIN, 0};
        // A timeout (0) and a failed poll (-1) both count as not ready.
        return ::poll(&p, 1, timeoutMs) > 0 && (p.revents & POLLIN) != 0;
    }

    // The streaming thread polls with a short timeout and then sees its stop flag.
    void Interrupt(int) override {}
};

} // namespace

V4l2Io& V4l2Io::System()
{
    // Created on first use and shared by all callers, who must not delete it.
    static SystemIo io;
    return io;
}
