// What an ordinary user in the raw-network helper's group can reach with the
// socket the helper hands over. The helper is installed as the package
// installs it (root, the group only, cap_net_raw); the user takes the socket
// through the program's own path, tries to lift its filter, re-binds it to
// every EtherType on every adapter and reads what comes.

#include "InstalledRawHelper.h"
#include "NetNamespace.h"

#include "platform/RawSocketProtocol.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <linux/if_packet.h>
#include <net/if.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr gid_t OperatorGroup = 64989;
constexpr uint16_t OtherType = 0x88B5; // a local experimental EtherType

// Sends one frame of the EtherType from the calling thread's namespace on
// the adapter; true when it went out whole.
bool SendFrame(const std::string& adapter, uint16_t type, const std::string& payload)
{
    const int fd = socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    std::vector<unsigned char> frame(60, 0);
    std::memset(frame.data(), 0xFF, 6); // broadcast
    const unsigned char source[6] = {0x02, 0, 0, 0, 0x97, 0x01};
    std::memcpy(frame.data() + 6, source, 6);
    frame[12] = static_cast<unsigned char>(type >> 8);
    frame[13] = static_cast<unsigned char>(type & 0xFF);
    std::memcpy(frame.data() + 14, payload.c_str(), payload.size() + 1);
    sockaddr_ll to{};
    to.sll_family = AF_PACKET;
    to.sll_ifindex = static_cast<int>(if_nametoindex(adapter.c_str()));
    to.sll_halen = 6;
    std::memset(to.sll_addr, 0xFF, 6);
    const bool sent = to.sll_ifindex != 0 && sendto(fd, frame.data(), frame.size(), 0, reinterpret_cast<sockaddr*>(&to),
                                                    sizeof to) == static_cast<ssize_t>(frame.size());
    close(fd);
    return sent;
}

class RawReachAsOperator : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string why = NetNamespacePair::Unavailable();
        if (!why.empty())
            GTEST_SKIP() << why;
        std::string error;
        ASSERT_TRUE(m_net.Create(&error)) << error;
        // Loopback is the second adapter a re-bind reaches.
        ASSERT_EQ(RunCommand({"ip", "-n", m_net.HostNs(), "link", "set", "lo", "up"}), 0);
        ASSERT_TRUE(m_folder.Create("dz-reach-"));
        ASSERT_EQ(chmod(m_folder.Path().c_str(), 0755), 0);
        m_helper = m_folder.Path() + "/dodizor2-netraw";
        if (const std::string skip = InstalledRawHelper::Install(DZ_NETRAW_HELPER, m_helper, OperatorGroup);
            !skip.empty())
            GTEST_SKIP() << skip;
    }

    NetNamespacePair m_net;
    TempFolder m_folder;
    std::string m_helper;
};

} // namespace

// The user lifts nothing of the filter, and after the re-bind reads the
// link's frames on its adapter only: neither a frame of another EtherType on
// the veth pair (received or sent) nor the link's EtherType on loopback.
TEST_F(RawReachAsOperator, ARebindToAllTrafficStillReadsOnlyTheLinkOnItsAdapter)
{
    ChildProcess reach;
    ASSERT_TRUE(reach.Start({"ip", "netns", "exec", m_net.HostNs(), "setpriv", "--pdeathsig", "KILL", "--reuid=65534",
                             "--regid=65534", "--groups=" + std::to_string(OperatorGroup), "--inh-caps=-all", "--",
                             DZ_RAW_REACH, m_helper, m_net.HostIf()},
                            true));
    std::vector<std::string> lines;
    std::string line;
    while (line != "ready" && reach.ReadLine(line, 30000))
        lines.push_back(line);
    ASSERT_EQ(line, "ready") << ::testing::PrintToString(lines);
    const std::vector<std::string> before = {
        "own-socket errno=" + std::to_string(EPERM), "open ok",   "detach errno=" + std::to_string(EPERM),
        "attach errno=" + std::to_string(EPERM),     "rebind ok", "ready"};
    EXPECT_EQ(lines, before);

    // Each of these reaches the user's socket, if at all, before the marker:
    // a sent frame is shown to packet sockets while it is sent, and frames
    // from the module's end arrive in the order they were sent.
    bool sent = false;
    ASSERT_TRUE(m_net.RunInHostNs([&] {
        sent = SendFrame("lo", RawSocketProtocol::kEtherType, "loopback") && SendFrame("lo", OtherType, "loopback") &&
               SendFrame(m_net.HostIf(), OtherType, "sent by the host");
    }));
    ASSERT_TRUE(sent);
    ASSERT_TRUE(m_net.RunInModuleNs([&] {
        sent = SendFrame(m_net.ModuleIf(), OtherType, "other traffic") &&
               SendFrame(m_net.ModuleIf(), RawSocketProtocol::kEtherType, "end of test");
    }));
    ASSERT_TRUE(sent);

    const int hostIndex = NetNamespacePair::IfIndex(m_net.HostNs(), m_net.HostIf());
    char link[64];
    std::snprintf(link, sizeof link, "frame type=%04x if=%d", RawSocketProtocol::kEtherType, hostIndex);
    std::vector<std::string> read;
    while (reach.ReadLine(line, 90000)) {
        read.push_back(line);
        if (line == "end" || line == "timeout")
            break;
    }
    ASSERT_FALSE(read.empty());
    EXPECT_EQ(read.back(), "end") << ::testing::PrintToString(read);
    for (size_t i = 0; i + 1 < read.size(); ++i)
        EXPECT_EQ(read[i], link) << "read through the handed-over socket";
    EXPECT_EQ(reach.Stop(), 0);
}
