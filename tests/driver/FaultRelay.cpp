/*
 * Forwards raw link-layer frames between two interfaces of another network namespace and spoils
 * chosen ones on the way. Start launches a thread that enters the namespace, opens both sockets
 * and stays in Run, which hands received frames to PassToModule or PassToHost. Other threads
 * change the faults, edits and watch under m_lock. The two directions depend on each other:
 * PassToModule drops a host frame and leaves its number in m_forgeSn for PassToHost to acknowledge
 * falsely, and it replays frames that PassToHost stored in m_history.
 */
#include "FaultRelay.h"

#include "NetNamespace.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr uint16_t kLinkType = 0x15B3;
constexpr size_t kHistory = 1000;
constexpr size_t kStaleAtLeast = 300; // frames back: past 256, their 8-bit fields point anywhere

int OpenSocket(const std::string& name, int* index)
{
    const int fd = socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, htons(kLinkType));
    if (fd < 0)
        return -1;
    ifreq req{};
    std::snprintf(req.ifr_name, sizeof req.ifr_name, "%s", name.c_str());
    sockaddr_ll a{};
    a.sll_family = AF_PACKET;
    a.sll_protocol = htons(kLinkType);
    // The comma operator fills in the index before bind runs, which ties the socket to this one
    // interface.
    if (ioctl(fd, SIOCGIFINDEX, &req) != 0 ||
        (a.sll_ifindex = req.ifr_ifindex, bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)) {
        close(fd);
        return -1;
    }
    *index = req.ifr_ifindex;
    return fd;
}

void SendOn(int fd, const FaultRelay::Frame& f)
{
    (void)send(fd, f.data(), f.size(), 0);
}

uint16_t Get16(const FaultRelay::Frame& f, size_t at)
{
    return static_cast<uint16_t>(f[at] | (f[at + 1] << 8));
}

} // namespace

// Walks records of type byte, length byte and data, starting at offset 20. After a first record of
// type 1 and length 6 the next starts at 28; if that is type 2 with at least 4 bytes, the result
// is 30.
size_t FaultRelay::FirstPositions(const Frame& f)
{
    const size_t length = f.size() >= 20 ? Get16(f, 14) : 0;
    if (length < 1 || length > 256 || f.size() < 20 + length)
        return 0;
    for (size_t at = 20; at + 2 <= 20 + length;) {
        if (f[at] == 2 && f[at + 1] >= 4)
            return at + 2;
        at += 2u + f[at + 1];
    }
    return 0;
}

int64_t FaultRelay::NowMicros()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

FaultRelay::~FaultRelay()
{
    Stop();
}

bool FaultRelay::Start(const NetNamespacePair& net, std::string* error)
{
    if (pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        *error = "pipe failed";
        return false;
    }
    std::atomic<int> ready{0}; // 1 running, -1 failed
    const std::string ns = "/var/run/netns/" + net.RelayNs();
    const std::string hostSide = net.RelayHostIf(), moduleSide = net.RelayModuleIf();
    m_thread = std::thread([this, ns, hostSide, moduleSide, &ready] {
        const int nsFd = open(ns.c_str(), O_RDONLY | O_CLOEXEC);
        // The namespace belongs to this thread only; the sockets stay in it.
        const bool entered = nsFd >= 0 && setns(nsFd, CLONE_NEWNET) == 0;
        if (nsFd >= 0)
            close(nsFd);
        int index = 0;
        const int toHost = entered ? OpenSocket(hostSide, &index) : -1;
        const int toModule = entered ? OpenSocket(moduleSide, &index) : -1;
        if (toHost < 0 || toModule < 0) {
            if (toHost >= 0)
                close(toHost);
            if (toModule >= 0)
                close(toModule);
            ready = -1;
            ready.notify_all();
            return;
        }
        m_toHostFd = toHost;
        ready = 1;
        ready.notify_all();
        Run(toHost, toModule);
        close(toHost);
        close(toModule);
    });
    // The thread refers to this local, so Start waits here until the sockets are open or have
    // failed.
    ready.wait(0);
    if (ready.load() < 0) {
        m_thread.join();
        *error = "the relay cannot open its interfaces in " + ns;
        return false;
    }
    return true;
}

void FaultRelay::Stop()
{
    // The flag is set before the byte is written, so the loop condition sees it once poll wakes.
    // The pipe closes after the join because the thread polls it until then.
    if (m_thread.joinable()) {
        m_stop = true;
        (void)write(m_wake[1], "x", 1);
        m_thread.join();
    }
    for (int& fd : m_wake)
        if (fd >= 0) {
            close(fd);
            fd = -1;
        }
}

// Replaces all faults at once, including a pending one-shot and its countdown. The relay clears a
// one-shot when it fires, so Get shows whether it has.
void FaultRelay::Set(const Faults& faults)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_faults = faults;
}

FaultRelay::Faults FaultRelay::Get()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_faults;
}

// A frame already in progress may still call the previous watch, since PassToModule calls a copy
// outside the lock.
void FaultRelay::WatchToModule(Watch watch)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_watch = std::move(watch);
}

void FaultRelay::EditToModule(Edit edit)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_editToModule = std::move(edit);
}

void FaultRelay::EditToHost(Edit edit)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_editToHost = std::move(edit);
}

void FaultRelay::Run(int toHost, int toModule)
{
    while (!m_stop) {
        pollfd fds[3] = {{toHost, POLLIN, 0}, {toModule, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        // There is no timeout, so an idle relay needs the byte from Stop to leave.
        if (poll(fds, 3, -1) < 0 && errno != EINTR)
            return;
        for (int side = 0; side < 2; ++side) {
            if (!(fds[side].revents & POLLIN))
                continue;
            for (;;) {
                uint8_t buf[2048];
                sockaddr_ll from{};
                socklen_t fl = sizeof from;
                const ssize_t n =
                    recvfrom(fds[side].fd, buf, sizeof buf, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &fl);
                if (n <= 0)
                    break;
                // Skips frames this socket's side sent itself, and ones too short for offsets 14
                // to 19, which are read later without a check. An edit must therefore keep at
                // least 20 bytes.
                if (from.sll_pkttype == PACKET_OUTGOING || n < 20)
                    continue;
                Frame f(buf, buf + n);
                if (side == 0)
                    PassToModule(toModule, std::move(f));
                else
                    PassToHost(toHost, std::move(f));
            }
        }
    }
}

void FaultRelay::PassToModule(int fd, Frame f)
{
    std::uniform_real_distribution<double> pct(0.0, 100.0);
    Watch watch;
    Frame stale;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_editToModule && !m_editToModule(f))
            return;
        // The draw lies in [0, 100), so 0 drops nothing and 100 everything. A frame lost here
        // never enters m_newestSn, so its repeat still counts as new.
        if (m_faults.cut || pct(m_rng) < m_faults.lossToModule)
            return;
        const uint16_t length = Get16(f, 14);
        if (length == 0xFFFE)
            m_newestSn.clear(); // a search starts new sessions, numbered from the start
        const bool data = length >= 1 && length <= 256;
        const uint16_t sn = Get16(f, 16);
        // Until the forged acknowledgement hides the loss, the dropped
        // frame's repeats are lost too.
        if (m_forgeSn >= 0 && data && sn == m_forgeSn)
            return;
        bool fresh = false;
        if (data) {
            // Frames to one module share one sequence; an answer late under
            // load makes the host send a frame again.
            uint64_t dst = 0;
            for (int i = 0; i < 6; ++i)
                dst = dst << 8 | f[i];
            const auto newest = m_newestSn.find(dst);
            // The signed 16-bit difference survives wraparound: with newest 65535, number 2 gives
            // 3 and is new, while a repeat gives 0 and is not.
            fresh = newest == m_newestSn.end() || static_cast<int16_t>(static_cast<uint16_t>(sn - newest->second)) > 0;
            if (fresh)
                m_newestSn[dst] = sn;
        }
        bool taken = fresh;
        // With positionsFrame at 2, the first new frame with positions lowers it to 1 and passes;
        // the second reaches 0 and is taken. Frames without positions do not count.
        if (fresh && m_faults.positionsFrame > 0 && (m_faults.forgeOnce || m_faults.staleAckOnce))
            taken = FirstPositions(f) != 0 && --m_faults.positionsFrame == 0;
        if (m_faults.forgeOnce && taken) {
            m_faults.forgeOnce = false;
            m_forgeSn = sn;
            m_droppedSn = sn;

            return;
        }
        if (m_faults.staleAckOnce && taken) {
            // An old answer whose 8-bit acknowledgement names the dropped frame.
            const uint8_t low = static_cast<uint8_t>(sn);
            // Searches from the oldest frame and leaves out the newest 300: with 1000 stored,
            // indexes 0 to 699 qualify. If none matches, the frame passes and the fault stays set.
            for (size_t i = 0; i + kStaleAtLeast < m_history.size(); ++i)
                if (m_history[i][18] == low && m_history[i][19] == 0xFF) {
                    stale = m_history[i];
                    break;
                }
            if (!stale.empty()) {
                m_faults.staleAckOnce = false;
            }
        }
        watch = m_watch;
    }
    if (!stale.empty()) {
        // Goes straight to the socket, so the replay meets no loss or edit and is not stored in
        // the history again.
        SendOn(m_toHostFd, stale);
        ++m_replayed;
        return; // the frame it acknowledges never reaches the module
    }
    SendOn(fd, f);
    if (watch)
        watch(f, NowMicros());
}

void FaultRelay::PassToHost(int fd, Frame f)
{
    std::uniform_real_distribution<double> pct(0.0, 100.0);
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_editToHost && !m_editToHost(f))
            return;
        if (m_faults.cut || pct(m_rng) < m_faults.lossToHost)
            return;
        if (m_forgeSn >= 0) {
            // The module reports the dropped frame missing: say it arrived.
            const int k = static_cast<uint8_t>(f[18] - static_cast<uint8_t>(m_forgeSn));
            if (k < 8 && !(f[19] & (0x80 >> k))) {
                f[19] = static_cast<uint8_t>(f[19] | (0x80 >> k));
                m_forgeSn = -1;
                ++m_forged;
            }
        }
        m_history.push_back(f);
        if (m_history.size() > kHistory)
            m_history.pop_front();
    }
    SendOn(fd, f);
}
