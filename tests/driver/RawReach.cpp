// Run as an ordinary user in the helper's group: takes the link's socket the
// way the program does, then tries what such a user could do with it (drop
// or replace its filter, re-bind it to every EtherType on every adapter) and
// reports on standard output every frame it reads after that, until the
// sender's end marker arrives.
//
//   dz_raw_reach HELPER ADAPTER
//
// Lines: "own-socket errno=N", "open ok|failed: WHY", "detach errno=N",
// "attach errno=N", "rebind ok|errno=N", "ready", then "frame type=HHHH
// if=N" per frame, and "end" (the marker) or "timeout".

#include "platform/PacketDriver.h"
#include "platform/RawSocketHelper.h"
#include "platform/RawSocketProtocol.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <linux/filter.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr char kMarker[] = "end of test";

// The packet socket among this process's descriptors, as any code loaded
// into the program could find it.
int FindPacketSocket()
{
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr)
        return -1;
    int found = -1;
    for (dirent* e = readdir(dir); e != nullptr && found < 0; e = readdir(dir)) {
        const int fd = std::atoi(e->d_name);
        int domain = 0;
        socklen_t size = sizeof domain;
        if (fd > 2 && fd != dirfd(dir) && getsockopt(fd, SOL_SOCKET, SO_DOMAIN, &domain, &size) == 0 &&
            domain == AF_PACKET)
            found = fd;
    }
    closedir(dir);
    return found;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: dz_raw_reach HELPER ADAPTER\n");
        return 2;
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int own = socket(AF_PACKET, SOCK_RAW, htons(ETH_P_ALL));
    std::printf("own-socket errno=%d\n", own < 0 ? errno : 0);
    if (own >= 0)
        close(own);

    RawSocketHelper::SetPath(argv[1]);
    PacketDriver driver;
    std::string why;
    if (!driver.Open(argv[2], RawSocketProtocol::kEtherType, &why)) {
        std::printf("open failed: %s\n", why.c_str());
        return 1;
    }
    std::printf("open ok\n");
    const int fd = FindPacketSocket();

    const int off = 0;
    std::printf("detach errno=%d\n", setsockopt(fd, SOL_SOCKET, SO_DETACH_FILTER, &off, sizeof off) == 0 ? 0 : errno);
    sock_filter all[] = {BPF_STMT(BPF_RET | BPF_K, 0xFFFFFFFFu)};
    sock_fprog program{1, all};
    std::printf("attach errno=%d\n",
                setsockopt(fd, SOL_SOCKET, SO_ATTACH_FILTER, &program, sizeof program) == 0 ? 0 : errno);

    sockaddr_ll everything{};
    everything.sll_family = AF_PACKET;
    everything.sll_protocol = htons(ETH_P_ALL);
    everything.sll_ifindex = 0; // every adapter
    if (bind(fd, reinterpret_cast<sockaddr*>(&everything), sizeof everything) != 0) {
        std::printf("rebind errno=%d\n", errno);
        return 1;
    }
    std::printf("rebind ok\nready\n");

    unsigned char frame[2048];
    for (;;) {
        pollfd wait{fd, POLLIN, 0};
        // Only bounds a broken run: the sender's marker ends a good one.
        if (poll(&wait, 1, 60000) <= 0) {
            std::printf("timeout\n");
            return 1;
        }
        sockaddr_ll from{};
        socklen_t size = sizeof from;
        const ssize_t n = recvfrom(fd, frame, sizeof frame, 0, reinterpret_cast<sockaddr*>(&from), &size);
        if (n < 14)
            continue;
        const unsigned type = (frame[12] << 8) | frame[13];
        std::printf("frame type=%04x if=%d\n", type, from.sll_ifindex);
        if (type == RawSocketProtocol::kEtherType && static_cast<size_t>(n) >= 14 + sizeof kMarker &&
            std::memcmp(frame + 14, kMarker, sizeof kMarker) == 0) {
            std::printf("end\n");
            return 0;
        }
    }
}
