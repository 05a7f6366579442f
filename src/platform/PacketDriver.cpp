/*
 * Sends and receives raw Ethernet frames on one interface. Open obtains a bound socket, reads the
 * interface's index and MAC address and sizes the buffer that Receive fills; Send addresses frames
 * with the stored index. While m_fd is -1, before a successful Open or after Close, Receive and
 * Send return -1. The read time-out and the receive buffer size are set on the open socket, so
 * those calls come after Open.
 */
#include "platform/PacketDriver.h"

#include "platform/RawSocketHelper.h"
#include "platform/RawSocketProtocol.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace {
constexpr int kBatch = 64;

// Reads errno, so call it before close or anything else that may change the value. A null error is
// allowed.
void SetError(std::string* error, const std::string& what)
{
    if (error)
        *error = what + ": " + std::strerror(errno);
}
} // namespace

PacketDriver::~PacketDriver()
{
    Close();
}

std::vector<PacketAdapter> PacketDriver::ListAdapters(std::string* error)
{
    std::vector<PacketAdapter> result;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        SetError(error, "getifaddrs");
        return result;
    }
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        // An interface has one AF_PACKET entry beside those for its IP addresses, so this test
        // lists it once. The address pointer may be null.
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_PACKET || !a->ifa_name)
            continue;
        const auto* ll = reinterpret_cast<const sockaddr_ll*>(a->ifa_addr);
        PacketAdapter ad;
        ad.name = a->ifa_name;
        ad.index = ll->sll_ifindex;
        ad.loopback = (a->ifa_flags & IFF_LOOPBACK) != 0;
        ad.ethernet = ll->sll_hatype == ARPHRD_ETHER && ll->sll_halen == 6;
        // Loopback also has a six-byte address but another hardware type: its mac is filled while
        // ethernet stays false.
        if (ll->sll_halen == 6)
            std::memcpy(ad.mac, ll->sll_addr, 6);
        ad.description = ad.ethernet ? "Ethernet" : "";
        result.push_back(ad);
    }
    freeifaddrs(list);
    return result;
}

namespace {

// A socket of the EtherType bound to the adapter: opened here when this
// process may (root), else by the helper that holds the right.
int OpenBoundSocket(const std::string& ifName, uint16_t etherType, std::string* error)
{
    // The kernel wants the protocol in network byte order: 0x15B3 is passed as 0xB315 on a
    // little-endian machine.
    const int fd = socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, htons(etherType));
    if (fd < 0) {
        // The helper opens the link's own EtherType only.
        if ((errno != EPERM && errno != EACCES) || etherType != RawSocketProtocol::kEtherType) {
            SetError(error, "socket(AF_PACKET)");
            return -1;
        }
        // Skips the bind below, since the helper's socket comes already bound.
        return RawSocketHelper::Open(ifName, error);
    }
    sockaddr_ll addr{};
    addr.sll_family = AF_PACKET;
    addr.sll_protocol = htons(etherType);
    addr.sll_ifindex = static_cast<int>(if_nametoindex(ifName.c_str()));
    // Index 0 means failure here, but in bind it would mean every interface, so it must not get
    // through.
    if (addr.sll_ifindex == 0) {
        SetError(error, "SIOCGIFINDEX " + ifName);
        ::close(fd);
        return -1;
    }
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        SetError(error, "bind " + ifName);
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

bool PacketDriver::Open(const std::string& ifName, uint16_t etherType, std::string* error)
{
    // Comes before the checks, so a failed Open also leaves the driver closed.
    Close();
    // IFNAMSIZ counts the terminating zero, so a name has at most 15 characters. The copy into
    // ifr_name below relies on this limit.
    if (ifName.empty() || ifName.size() >= IFNAMSIZ) {
        if (error)
            *error = "invalid interface name";
        return false;
    }
    const int fd = OpenBoundSocket(ifName, etherType, error);
    if (fd < 0)
        return false;
    ifreq req{};
    std::memcpy(req.ifr_name, ifName.c_str(), ifName.size());
    if (ioctl(fd, SIOCGIFINDEX, &req) != 0) {
        SetError(error, "SIOCGIFINDEX " + ifName);
        ::close(fd);
        return false;
    }
    // The index and the hardware address share a union in ifreq, so the index is saved before the
    // next ioctl overwrites it.
    const int index = req.ifr_ifindex;
    if (ioctl(fd, SIOCGIFHWADDR, &req) != 0) {
        SetError(error, "SIOCGIFHWADDR " + ifName);
        ::close(fd);
        return false;
    }
    std::memcpy(m_mac, req.ifr_hwaddr.sa_data, 6);
    // Set only after every step succeeded; until then each failure path closes the local
    // descriptor itself.
    m_fd = fd;
    m_ifIndex = index;
    // One slot of 2048 bytes for each message of a batch: 64 * 2048 = 131072 bytes.
    m_rx.assign(static_cast<size_t>(kBatch) * 2048, 0);
    return true;
}

// May be called repeatedly. The MAC address, the time-out value and the receive buffer keep their
// contents.
void PacketDriver::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_ifIndex = 0;
}

bool PacketDriver::SetReadTimeout(int milliseconds)
{
    if (m_fd < 0)
        return false;
    timeval tv{};
    tv.tv_sec = milliseconds / 1000;
    // The remainder goes into microseconds: 1500 ms gives 1 s and 500000 us.
    tv.tv_usec = (milliseconds % 1000) * 1000;
    // Kept for WaitReadable, because poll does not follow the socket's SO_RCVTIMEO.
    m_readTimeoutMs = milliseconds;
    return setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) == 0;
}

// The kernel adjusts and caps the requested size, so true does not promise exactly this many
// bytes.
bool PacketDriver::SetReceiveBuffer(int bytes)
{
    if (m_fd < 0)
        return false;
    return setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes) == 0;
}

bool PacketDriver::WaitReadable()
{
    if (m_fd < 0)
        return true; // Receive reports it
    pollfd p{};
    p.fd = m_fd;
    p.events = POLLIN;
    int n;
    do {
        // A signal restarts the wait with the full time-out. Any other poll failure leaves n at -1
        // and returns true, so the caller goes on to Receive.
        n = poll(&p, 1, m_readTimeoutMs);
    } while (n < 0 && errno == EINTR);
    return n != 0;
}

// The sink gets pointers into m_rx that the next Receive overwrites, so it must copy what it wants
// to keep.
int PacketDriver::Receive(const std::function<void(const uint8_t*, size_t)>& sink, bool wait)
{
    if (m_fd < 0)
        return -1;
    mmsghdr msgs[kBatch];
    iovec iov[kBatch];
    sockaddr_ll from[kBatch];
    std::memset(msgs, 0, sizeof msgs);
    for (int i = 0; i < kBatch; ++i) {
        iov[i].iov_base = m_rx.data() + static_cast<size_t>(i) * 2048;
        iov[i].iov_len = 2048;
        msgs[i].msg_hdr.msg_iov = &iov[i];
        msgs[i].msg_hdr.msg_iovlen = 1;
        // The sender address carries the packet type, which the delivery loop needs to recognise
        // outgoing frames.
        msgs[i].msg_hdr.msg_name = &from[i];
        msgs[i].msg_hdr.msg_namelen = sizeof from[i];
    }
    // The first frame waits up to the socket time-out; the rest of the batch
    // is taken only when already queued.
    int n = recvmmsg(m_fd, msgs, kBatch, wait ? MSG_WAITFORONE : MSG_DONTWAIT, nullptr);
    if (n < 0) {
        // A time-out, an empty queue and an interrupting signal all count as no frames rather than
        // as errors.
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
            return 0;
        return -1;
    }
    int delivered = 0;
    for (int i = 0; i < n; ++i) {
        if (from[i].sll_pkttype == PACKET_OUTGOING)
            continue; // our own sends
        const auto* f = static_cast<const uint8_t*>(iov[i].iov_base);
        size_t len = msgs[i].msg_len;
        if (len > 2048)
            len = 2048;
        sink(f, len);
        ++delivered;
    }
    return delivered;
}

int PacketDriver::Send(const uint8_t* frame, size_t length)
{
    // 14 bytes is the Ethernet header: two six-byte addresses and the two-byte type.
    if (m_fd < 0 || !frame || length < 14 || length > kMaxFrame)
        return -1;
    uint8_t buf[kMaxFrame];
    std::memcpy(buf, frame, length);
    size_t out = length;
    // Padding happens in the local copy, so nothing beyond the caller's frame is read: a 20-byte
    // frame gets 40 zero bytes and leaves as 60.
    if (out < kMinFrame) {
        std::memset(buf + out, 0, kMinFrame - out);
        out = kMinFrame;
    }
    sockaddr_ll addr{};
    addr.sll_family = AF_PACKET;
    addr.sll_ifindex = m_ifIndex;
    addr.sll_halen = 6;
    // The destination address is the first six bytes of the frame.
    std::memcpy(addr.sll_addr, frame, 6);
    ssize_t n;
    do {
        n = sendto(m_fd, buf, out, 0, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    } while (n < 0 && errno == EINTR);
    // A partly sent frame counts as a failure.
    return n == static_cast<ssize_t>(out) ? 0 : -1;
}

bool PacketDriver::CanOpenRawSocket(std::string* error)
{
    // Opened only to test the permission and closed at once. Only a refusal for lack of rights
    // leads to the helper; other errors are final.
    int fd = socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, htons(ETH_P_ALL));
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    if (errno != EPERM && errno != EACCES) {
        SetError(error, "socket(AF_PACKET, SOCK_RAW)");
        return false;
    }
    return RawSocketHelper::Probe(error);
}
