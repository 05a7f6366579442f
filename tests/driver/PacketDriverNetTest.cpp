// The raw Ethernet layer on a veth pair between two namespaces made by the test.

#include "NetNamespace.h"

#include "platform/PacketDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A link frame of the given size from src to dst, zero after the EtherType.
Bytes LinkFrameBytes(size_t size, const uint8_t* dst, const uint8_t* src)
{
    // The size must be at least 14, since the addresses and EtherType are written unchecked. The
    // two type bytes go high byte first, giving the 0x15B3 that both drivers open with.
    Bytes frame(size, 0);
    std::memcpy(frame.data(), dst, 6);
    std::memcpy(frame.data() + 6, src, 6);
    frame[12] = 0x15;
    frame[13] = 0xB3;
    return frame;
}

// The drivers are declared after the namespaces, so they are destroyed first, while the adapters'
// owner still exists.
class PacketDriverNet : public ::testing::Test {
protected:
    NetNamespacePair m_net;
    PacketDriver m_host, m_module;

    void SetUp() override
    {
        const std::string why = NetNamespacePair::Unavailable();
        if (!why.empty())
            GTEST_SKIP() << why;
        std::string error;
        ASSERT_TRUE(m_net.Create(&error)) << error;
        bool ok = false;
        // The adapter name exists only inside its namespace, so Open has to run there. A socket
        // stays in the namespace it was created in, which is why the tests later send and receive
        // without switching. The result is carried out in ok and asserted outside the lambda.
        ASSERT_TRUE(m_net.RunInHostNs([&] { ok = m_host.Open(m_net.HostIf(), 0x15B3, &error); }));
        ASSERT_TRUE(ok) << error;
        ASSERT_TRUE(m_net.RunInModuleNs([&] { ok = m_module.Open(m_net.ModuleIf(), 0x15B3, &error); }));
        ASSERT_TRUE(ok) << error;
        // The short timeout lets Receive return with nothing delivered, which the polling in
        // ReceiveSome and the check for own frames both depend on.
        ASSERT_TRUE(m_host.SetReadTimeout(10));
        ASSERT_TRUE(m_module.SetReadTimeout(10));
    }

    // Receives until a frame arrives; the bound only ends a broken run.
    static std::vector<Bytes> ReceiveSome(PacketDriver& d)
    {
        std::vector<Bytes> got;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // A count of zero is a timeout and polls again, while a negative result gives up. Either
        // way out without a frame returns an empty list, which the caller's size check reports.
        while (got.empty() && std::chrono::steady_clock::now() < end)
            if (d.Receive([&](const uint8_t* f, size_t n) { got.emplace_back(f, f + n); }) < 0)
                break;
        return got;
    }
};

TEST_F(PacketDriverNet, ListsTheNamespacesAdaptersWithKindAndAddress)
{
    std::vector<PacketAdapter> list;
    ASSERT_TRUE(m_net.RunInHostNs([&] { list = PacketDriver::ListAdapters(); }));
    auto veth =
        std::find_if(list.begin(), list.end(), [&](const PacketAdapter& a) { return a.name == m_net.HostIf(); });
    ASSERT_NE(veth, list.end());
    EXPECT_TRUE(veth->ethernet);
    EXPECT_FALSE(veth->loopback);
    EXPECT_EQ(0, std::memcmp(veth->mac, m_host.Mac(), 6));
    auto lo = std::find_if(list.begin(), list.end(), [](const PacketAdapter& a) { return a.name == "lo"; });
    ASSERT_NE(lo, list.end());
    EXPECT_TRUE(lo->loopback);
    EXPECT_EQ(list.size(), 2u) << "only the test's own adapters live in its namespace";
}

TEST_F(PacketDriverNet, ShortFramesArePaddedAndTheSenderNeverSeesItsOwn)
{
    Bytes frame = LinkFrameBytes(20, m_module.Mac(), m_host.Mac());
    // Nonzero bytes here tell the carried payload apart from zero padding.
    frame[14] = 0xFF;
    frame[15] = 0xFE;
    ASSERT_EQ(m_host.Send(frame.data(), frame.size()), 0);

    const auto got = ReceiveSome(m_module);
    ASSERT_EQ(got.size(), 1u);
    // The 20 bytes sent must come out as a minimum-size frame: the first 20 unchanged, the rest
    // zero.
    ASSERT_EQ(got[0].size(), PacketDriver::kMinFrame);
    EXPECT_TRUE(std::equal(frame.begin(), frame.end(), got[0].begin()));
    EXPECT_TRUE(std::all_of(got[0].begin() + 20, got[0].end(), [](uint8_t b) { return b == 0; }));

    // The sending socket times out instead of receiving its own frame.
    int delivered = 0;
    for (int i = 0; i < 3; ++i)
        delivered += m_host.Receive([](const uint8_t*, size_t) {});
    EXPECT_EQ(delivered, 0);

    EXPECT_EQ(m_host.Send(frame.data(), 10), -1); // shorter than an Ethernet header
}

TEST_F(PacketDriverNet, ABurstArrivesInOneBatch)
{
    Bytes frame = LinkFrameBytes(60, m_host.Mac(), m_module.Mac());
    for (int i = 0; i < 20; ++i) {
        // Byte 16 numbers the frame, so the receiver can check order as well as count.
        frame[16] = static_cast<uint8_t>(i);
        ASSERT_EQ(m_module.Send(frame.data(), frame.size()), 0);
    }
    std::vector<int> order;
    // Receive is called once, after all 20 sends, so the count shows that one call drains the
    // whole queue.
    const int n = m_host.Receive([&](const uint8_t* f, size_t) { order.push_back(f[16]); });
    EXPECT_EQ(n, 20);
    ASSERT_EQ(order.size(), 20u);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(order[static_cast<size_t>(i)], i);
}

} // namespace
