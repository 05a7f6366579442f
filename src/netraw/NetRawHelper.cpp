// dodizor2-netraw: opens one raw packet socket of the module link's EtherType
// on one named adapter and passes it to the program that started it, over the
// socket the program left as descriptor 3. It runs with cap_net_raw and only
// members of the package's group may start it, so it reads no environment,
// takes nothing but an adapter name, and ends after one answer. The socket
// carries a locked filter: whatever it is bound to later, it reads the link's
// frames on that adapter only. Sending is not limited (see
// RawSocketProtocol.h).
//
//   dodizor2-netraw open <adapter>   the socket, bound to the adapter
//   dodizor2-netraw probe            whether a socket can be opened at all

#include "foundation/TextMark.h"
#include "platform/RawSocketProtocol.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <linux/filter.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kChannel = RawSocketProtocol::kChannelFd;

bool IsRequestChannel(int fd)
{
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode))
        return false;
    int value = 0;
    socklen_t size = sizeof value;
    if (getsockopt(fd, SOL_SOCKET, SO_DOMAIN, &value, &size) != 0 || value != AF_UNIX)
        return false;
    size = sizeof value;
    return getsockopt(fd, SOL_SOCKET, SO_TYPE, &value, &size) == 0 && value == SOCK_SEQPACKET;
}

// A name the kernel could give an interface: no path, no blank, short enough.
bool IsAdapterName(const char* name)
{
    const size_t length = std::strlen(name);
    if (length == 0 || length >= IFNAMSIZ || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
        return false;
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c <= 0x20 || c >= 0x7F || c == '/' || c == ':')
            return false;
    }
    return true;
}

bool Reply(const char* text, int fd = -1)
{
    iovec iov{};
    iov.iov_base = const_cast<char*>(text);
    iov.iov_len = std::strlen(text);
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    if (fd >= 0) {
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        cmsghdr* c = CMSG_FIRSTHDR(&msg);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(c), &fd, sizeof fd);
    }
    return sendmsg(kChannel, &msg, MSG_NOSIGNAL) == static_cast<ssize_t>(iov.iov_len);
}

int Refuse(const char* what, int error)
{
    char text[RawSocketProtocol::kMaxReply];
    std::snprintf(text, sizeof text, "error: %s: %s", what, std::strerror(error));
    Reply(text);
    return 1;
}

// Passes frames of the link's EtherType received or sent on the adapter,
// nothing else, and locks that: a re-bind to every EtherType or every adapter
// (which needs no right) then still reads only the link.
bool RestrictToLink(int fd, unsigned index)
{
    sock_filter code[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, static_cast<__u32>(SKF_AD_OFF + SKF_AD_IFINDEX)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, index, 0, 3),
        BPF_STMT(BPF_LD | BPF_H | BPF_ABS, 12), // the frame's EtherType
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, RawSocketProtocol::kEtherType, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, 0xFFFFFFFFu),
        BPF_STMT(BPF_RET | BPF_K, 0),
    };
    sock_fprog program{};
    program.len = sizeof code / sizeof code[0];
    program.filter = code;
    const int on = 1;
    return setsockopt(fd, SOL_SOCKET, SO_ATTACH_FILTER, &program, sizeof program) == 0 &&
           setsockopt(fd, SOL_SOCKET, SO_LOCK_FILTER, &on, sizeof on) == 0;
}

int OpenSocket(const char* adapter)
{
    if (adapter == nullptr) {
        const int fd = socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, htons(RawSocketProtocol::kEtherType));
        if (fd < 0)
            return Refuse("socket(AF_PACKET)", errno);
        close(fd);
        return Reply(RawSocketProtocol::kOk) ? 0 : 1;
    }
    const unsigned index = if_nametoindex(adapter);
    if (index == 0)
        return Refuse("no such adapter", errno);
    // Protocol 0 receives nothing until the bind below, so no frame is
    // queued before the filter is in place.
    const int fd = socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return Refuse("socket(AF_PACKET)", errno);
    if (!RestrictToLink(fd, index)) {
        const int error = errno;
        close(fd);
        return Refuse("socket filter", error);
    }
    sockaddr_ll addr{};
    addr.sll_family = AF_PACKET;
    addr.sll_protocol = htons(RawSocketProtocol::kEtherType);
    addr.sll_ifindex = static_cast<int>(index);
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        const int error = errno;
        close(fd);
        return Refuse("bind", error);
    }
    const bool sent = Reply(RawSocketProtocol::kOk, fd);
    close(fd);
    return sent ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    // Nothing the caller set reaches this process or anything it could load.
    clearenv();
    umask(077);
    if (!IsRequestChannel(kChannel)) {
        std::fprintf(stderr, "%s: %s\n", RawSocketProtocol::kHelperName,
                     Verbatim("started by the controller program only"));
        return 2;
    }
    // Only the request channel stays open.
    close_range(kChannel + 1, ~0U, 0);
    if (argc == 2 && std::strcmp(argv[1], "probe") == 0)
        return OpenSocket(nullptr);
    if (argc == 3 && std::strcmp(argv[1], "open") == 0) {
        if (!IsAdapterName(argv[2]))
            return Refuse("invalid adapter name", EINVAL);
        return OpenSocket(argv[2]);
    }
    Reply("error: usage: open <adapter> | probe");
    return 2;
}
