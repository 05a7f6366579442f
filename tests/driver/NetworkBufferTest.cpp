// The command channel on a fake clock: bundling, window, acknowledgements,
// repetition back-off, broken links and status messages.

#include "LinkTestSupport.h"

#include "driver/JobList.h"
#include "driver/LinkFrame.h"
#include "driver/NetworkBuffer.h"
#include "foundation/AlarmClock.h"
#include "foundation/FakeClock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

using namespace linktest;
using LinkFrame::Get16;

namespace {

// The module's frames that came in stay in the socket until a thread takes
// them: a receive thread the host has not run yet.
class UnreadAdapter : public FakeAdapter {
public:
    NetworkBuffer* channel = nullptr;
    void Arrive(const Bytes& frame)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_waiting.push_back(frame);
    }
    void TakeWaitingFrames() override
    {
        std::vector<Bytes> frames;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            frames.swap(m_waiting);
        }
        for (const Bytes& f : frames)
            channel->ReceivePacket(f.data(), f.size());
    }

private:
    std::mutex m_lock;
    std::vector<Bytes> m_waiting;
};

class ChannelTest : public ::testing::Test {
protected:
    FakeClock m_clock;
    AlarmClock m_alarm{m_clock};
    JobList m_queue;
    UnreadAdapter m_adapter;
    NetworkBuffer m_channel;
    uint16_t m_moduleSn = 0;

    void SetUp() override
    {
        m_adapter.channel = &m_channel;
        m_channel.SetMacs(kHost, kModule);
        m_channel.SetSendQueue(&m_queue);
        m_channel.SetAdapter(&m_adapter);
        m_channel.InitTimers(m_alarm);
        m_channel.SetModStat(STAT_CONNECTED);
    }
    void TearDown() override { m_channel.StopTimers(); }

    // Puts every queued frame on the (fake) wire and returns them.
    std::vector<Bytes> Pump()
    {
        while (m_queue.RunOnce()) {}
        return m_adapter.log.Take();
    }
    // Advances the fake time and lets the alarm-clock thread fire what fell
    // due: the effect shows a callback ran, and no callback may still be
    // running (it could re-arm its timer against a later time).
    void Advance(int64_t micros, const std::function<bool()>& effect = nullptr)
    {
        m_clock.AdvanceMicros(micros);
        if (effect) {
            ASSERT_TRUE(WaitFor([&] { return effect() && m_alarm.CallbacksRunning() == 0; }));
        }
    }
    // Once the time stood still, lets the alarm-clock thread fire every timer
    // that fell due and wait for the next: none fires late into what the
    // test does next (an idle NOP after the last acknowledgement). A timer
    // is armed while frames are outstanding.
    void Settle()
    {
        ASSERT_TRUE(WaitFor([&] {
            return m_clock.Waiters() > 0 && m_clock.EarliestDeadline() > m_clock.NowMicros() &&
                   m_alarm.CallbacksRunning() == 0;
        }));
    }
    // One more record sent on a thread of its own: taken turns 1 when it
    // went, 0 when its wait failed; endedAt is the time it ended.
    std::thread SendOneMore(std::atomic<int>& taken, std::atomic<int64_t>& endedAt)
    {
        return std::thread([&] {
            const bool ok = m_channel.SendImmediate(LinkRecord::Nop());
            endedAt = m_clock.NowMicros();
            taken = ok ? 1 : 0;
        });
    }
    void Ack(uint8_t an, uint8_t ab, uint8_t type = 0, const Bytes& body = StatusBody(0, 0, 0, 0))
    {
        const Bytes f = ModuleFrame(++m_moduleSn, an, ab, type, body);
        m_channel.ReceivePacket(f.data(), f.size());
    }
    void SendNops(int n)
    {
        for (int i = 0; i < n; ++i)
            ASSERT_TRUE(m_channel.SendImmediate(LinkRecord::Nop()));
    }
    bool WaitersBlocked(int n) { return m_channel.BufferWaiters() == n; }
    static int RecordCount(const Bytes& f)
    {
        int n = 0;
        size_t pos = 20;
        const size_t end = 20 + Get16(f.data() + 14);
        while (pos < end) {
            pos += 2 + f[pos + 1];
            ++n;
        }
        return n;
    }
};

TEST_F(ChannelTest, TenRecordsLeaveAtOnceNineLeaveFiveMillisecondsAfterTheLast)
{
    LinkRecord out;
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(m_channel.SendBundled((out.Outputs(static_cast<uint16_t>(i), 1), out)));
    auto frames = Pump();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(RecordCount(frames[0]), 10);
    EXPECT_EQ(Get16(frames[0].data() + 14), 60);
    EXPECT_EQ(Get16(frames[0].data() + 16), 1);

    for (int i = 0; i < 9; ++i)
        ASSERT_TRUE(m_channel.SendBundled((out.Outputs(static_cast<uint16_t>(i), 1), out)));
    Advance(4999);
    EXPECT_EQ(m_queue.Size(), 0u);
    Advance(1, [&] { return m_queue.Size() == 1; });
    frames = Pump();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(RecordCount(frames[0]), 9);
    EXPECT_EQ(Get16(frames[0].data() + 16), 2);
}

TEST_F(ChannelTest, ImmediateRecordFollowsTheCollectedOnesInTheSameFrame)
{
    LinkRecord r;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(m_channel.SendBundled((r.MappingPair(static_cast<uint8_t>(i), 9), r)));
    ASSERT_TRUE(m_channel.SendImmediate(LinkRecord::Simple(CMD_STOP)));
    auto frames = Pump();
    ASSERT_EQ(frames.size(), 1u);
    const Bytes& f = frames[0];
    ASSERT_EQ(f.size(), 20u + 3 * 4 + 2);
    EXPECT_EQ(f[20], CMD_MAPPING_PAIR);
    EXPECT_EQ(f[22], 0);
    EXPECT_EQ(f[28], CMD_MAPPING_PAIR);
    EXPECT_EQ(f[30], 2);
    EXPECT_EQ(f[32], CMD_STOP);
    // The header carries the module as destination and the adapter as source.
    EXPECT_EQ(0, std::memcmp(f.data(), kModule, 6));
    EXPECT_EQ(0, std::memcmp(f.data() + 6, kHost, 6));
    EXPECT_EQ(f[12], 0x15);
    EXPECT_EQ(f[13], 0xB3);
    EXPECT_EQ(f[19], 0xFF);
}

TEST_F(ChannelTest, RecordThatDoesNotFitStartsANewFrameAndOversizedRecordsAreRefused)
{
    uint8_t req[100] = {};
    LinkRecord big;
    ASSERT_TRUE(big.ModbusRequest(req, 100)); // 102 bytes with its head
    ASSERT_TRUE(m_channel.SendBundled(big));
    ASSERT_TRUE(m_channel.SendBundled(big));
    ASSERT_TRUE(m_channel.SendBundled(big)); // 306 bytes would overrun the payload
    auto frames = Pump();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(Get16(frames[0].data() + 14), 204);
    ASSERT_TRUE(m_channel.SendImmediate(LinkRecord::Nop()));
    frames = Pump();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(Get16(frames[0].data() + 14), 104);

    LinkRecord tooLong;
    tooLong.type = CMD_MODBUS_REQUEST;
    tooLong.len = 255;
    EXPECT_FALSE(m_channel.SendBundled(tooLong));
    EXPECT_EQ(m_channel.GetState(), STAT_CONNECTED);
}

TEST_F(ChannelTest, NinthFrameWaitsForAnAcknowledgement)
{
    SendNops(8);
    EXPECT_EQ(Pump().size(), 8u);
    std::atomic<bool> done{false};
    std::thread sender([&] {
        m_channel.SendImmediate(LinkRecord::Nop());
        done = true;
    });
    ASSERT_TRUE(WaitFor([&] { return m_channel.IsWaitingForBuffer(); }));
    EXPECT_FALSE(done.load());
    Ack(1, 0xFF); // frame 1 acknowledged: offset 7 leaves only bit 0
    sender.join();
    EXPECT_TRUE(done.load());
    auto frames = Pump();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(Get16(frames[0].data() + 16), 9);
}

TEST_F(ChannelTest, TwoCallersWaitingForABufferBothGetTheirRecordsIntoTheNextFrame)
{
    SendNops(8);
    Pump();
    LinkRecord a, b;
    ASSERT_TRUE(a.MappingPair(1, 1));
    ASSERT_TRUE(b.MappingPair(2, 2));
    std::thread first([&] { EXPECT_TRUE(m_channel.SendBundled(a)); });
    std::thread second([&] { EXPECT_TRUE(m_channel.SendBundled(b)); });
    ASSERT_TRUE(WaitFor([&] { return WaitersBlocked(2); }));
    Ack(1, 0xFF);
    first.join();
    second.join();
    Advance(5000, [&] { return m_queue.Size() == 1; });
    auto frames = Pump();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(RecordCount(frames[0]), 2) << "a record was lost while its caller waited";
    EXPECT_EQ(Get16(frames[0].data() + 16), 9);
}

// A caller that limits its waits is not kept waiting until the channel
// gives the link up: with the window full, the wait for room ends once the
// frames waited longer than the module's queue lasts plus the margin (a
// queue held by a feed override of 0 lasts nothing), and the link is left to
// the caller.
TEST_F(ChannelTest, ALimitedWaitEndsOnceTheModuleQueueAndTheMarginPassedWithoutProgress)
{
    const struct {
        uint16_t queue;
        int64_t waits;
    } cases[] = {{0, 1000000}, {100, 1500000}, {0x8000 | 100, 1000000}};
    m_channel.LimitWaits(1000000);
    uint16_t sn = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.queue);
        SendNops(1);
        Pump();
        Ack(static_cast<uint8_t>(++sn), 0xFF, 0, StatusBody(c.queue, 0, 0, 0));
        ASSERT_EQ(m_channel.UsedFrames(), 0);
        const int64_t sent = m_clock.NowMicros();
        SendNops(8);
        sn = static_cast<uint16_t>(sn + 8);
        Pump();
        std::atomic<int> taken{-1};
        std::atomic<int64_t> endedAt{0};
        std::thread sender = SendOneMore(taken, endedAt);
        ASSERT_TRUE(WaitFor([&] { return WaitersBlocked(1); }));
        // Not past the end expected: with the sender slow to wake, the
        // alarm's timers would move the time on until the link broke.
        m_clock.RunUntil([&] { return taken >= 0 || m_clock.NowMicros() >= sent + c.waits; });
        ASSERT_TRUE(WaitFor([&] { return taken >= 0; }));
        sender.join();
        ASSERT_NO_FATAL_FAILURE(Settle());
        EXPECT_EQ(taken.load(), 0);
        EXPECT_GE(endedAt - sent, c.waits);
        EXPECT_EQ(m_channel.GetState(), STAT_CONNECTED) << "ended by the channel's own limit";
        Ack(static_cast<uint8_t>(sn), 0xFF); // answered late, the link goes on
        EXPECT_EQ(m_channel.UsedFrames(), 0);
    }
}

// A host too slow to run the send thread, or to read what came in, is no
// silent module: only the time since a frame went out counts, and the
// answers waiting unread are taken before the wait gives up.
TEST_F(ChannelTest, ALimitedWaitCountsTheModulesSilenceOnly)
{
    const struct {
        const char* what;
        int64_t sendHeldMicros;
        bool answered;
    } cases[] = {{"send thread held, module silent", 3000000, false},
                 {"answer unread", 0, true},
                 {"send thread held, answer unread", 3000000, true}};
    m_channel.LimitWaits(1000000);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SendNops(8);
        std::atomic<int> taken{-1};
        std::atomic<int64_t> endedAt{0};
        std::thread sender = SendOneMore(taken, endedAt);
        ASSERT_TRUE(WaitFor([&] { return WaitersBlocked(1); }));
        m_clock.AdvanceMicros(c.sendHeldMicros);
        const int64_t sent = m_clock.NowMicros();
        Pump();
        const auto newest = static_cast<uint8_t>(m_channel.NewestSn());
        if (c.answered)
            m_adapter.Arrive(ModuleFrame(++m_moduleSn, newest, 0xFF, 0, StatusBody(0, 0, 0, 0)));
        m_clock.RunUntil([&] { return taken >= 0 || m_clock.NowMicros() >= sent + 1000000; });
        ASSERT_TRUE(WaitFor([&] { return taken >= 0; }));
        sender.join();
        EXPECT_EQ(taken.load(), c.answered ? 1 : 0);
        ASSERT_NO_FATAL_FAILURE(Settle());
        if (!c.answered) {
            EXPECT_GE(endedAt - sent, 1000000) << "the time before the frames went out counted";
            Ack(newest, 0xFF);
        }
        EXPECT_EQ(m_channel.GetState(), STAT_CONNECTED);
        Pump();
        Ack(static_cast<uint8_t>(m_channel.NewestSn()), 0xFF);
        ASSERT_EQ(m_channel.UsedFrames(), 0);
    }
}

// What the machine compares with the module's queue to call the link lost.
TEST_F(ChannelTest, TheStallIsTheTimeTheModuleOwesAnAnswer)
{
    m_channel.LimitWaits(1000000);
    int queue = -1;
    SendNops(1);
    m_clock.AdvanceMicros(3000000);
    EXPECT_EQ(m_channel.StallMicros(&queue), 0) << "nothing went out yet";
    Pump();
    m_clock.AdvanceMicros(400000);
    EXPECT_EQ(m_channel.StallMicros(&queue), 400000);
    m_adapter.Arrive(
        ModuleFrame(++m_moduleSn, static_cast<uint8_t>(m_channel.NewestSn()), 0xFF, 0, StatusBody(40, 0, 0, 0)));
    m_clock.AdvanceMicros(1000000);
    EXPECT_EQ(m_channel.StallMicros(&queue), 0) << "the answer waiting unread was not taken";
    EXPECT_EQ(queue, 40);
    SendNops(1);
    Pump();
    const int64_t sent = m_clock.NowMicros();
    m_clock.AdvanceMicros(1500000);
    EXPECT_EQ(m_channel.StallMicros(&queue), m_clock.NowMicros() - sent) << "a silent module is told";
}

struct AckCase {
    const char* name;
    uint8_t an;
    uint8_t ab;
    int stillUsed;
    int repeatedSn; // 0: nothing queued again
};

class AckBitmap : public ChannelTest, public ::testing::WithParamInterface<AckCase> {};

TEST_P(AckBitmap, FreesAcknowledgedFramesAndRepeatsTheOldestMissing)
{
    const AckCase& c = GetParam();
    SendNops(8);
    Pump();
    Ack(c.an, c.ab);
    EXPECT_EQ(m_channel.UsedFrames(), c.stillUsed);
    auto frames = Pump();
    if (c.repeatedSn == 0) {
        EXPECT_TRUE(frames.empty());
    } else {
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(Get16(frames[0].data() + 16), c.repeatedSn);
    }
}

INSTANTIATE_TEST_SUITE_P(Bitmaps, AckBitmap,
                         ::testing::Values(AckCase{"allButNewest", 8, 0x7F, 1, 8},
                                           AckCase{"oldestMissing", 8, 0xFE, 8, 1},
                                           AckCase{"everything", 8, 0xFF, 0, 0},
                                           AckCase{"upToFourGapAtTwo", 4, 0xDF, 7, 2}, AckCase{"ahead", 9, 0xFF, 8, 0},
                                           AckCase{"eightBehind", 0, 0xFF, 8, 0}),
                         [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(ChannelTest, AcknowledgementOutsideTheWindowDropsTheStatusToo)
{
    SendNops(1);
    Pump();
    Ack(9, 0xFF, 0, StatusBody(7, 0x1111, 0, 0)); // ahead of the newest frame
    int level = -1;
    m_channel.GetStatus(&level, nullptr);
    EXPECT_EQ(level, 0);
    EXPECT_EQ(m_channel.UsedFrames(), 1);
    EXPECT_EQ(m_channel.GetStats().ignoredOffset, 1u);
}

TEST_F(ChannelTest, FullAcknowledgementStopsTheRepeats)
{
    SendNops(1);
    Pump();
    Ack(1, 0xFF);
    Advance(900000); // well past every no-ack time-out, before the idle NOP
    EXPECT_EQ(m_queue.Size(), 0u);
    EXPECT_EQ(m_channel.Nack(), 0);
}

TEST_F(ChannelTest, SilentModuleIsRepeatedWithBackOffAndBrokenOnTheTwentySixthTimeOut)
{
    SendNops(1);
    Pump();
    std::atomic<int> acked{-1};
    std::thread waiter([&] { acked = m_channel.WaitAllAcked(60000) ? 1 : 0; });
    const int64_t start = m_clock.NowMicros();
    int64_t timeout = 25000;
    for (int nack = 1; nack <= 25; ++nack) {
        Advance(timeout - 1);
        EXPECT_EQ(m_queue.Size(), 0u) << "early repeat before time-out " << nack;
        Advance(1, [&] { return m_channel.Nack() == nack && m_queue.Size() == 1; });
        auto frames = Pump();
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(Get16(frames[0].data() + 16), 1);
        timeout = std::min<int64_t>(timeout * 2, 500000);
    }
    EXPECT_TRUE(m_channel.ConnectionIsBad());
    Advance(timeout, [&] { return m_channel.GetState() == STAT_BROKEN; });
    EXPECT_EQ(m_clock.NowMicros() - start, 11275000);
    waiter.join();
    EXPECT_EQ(acked.load(), 0) << "a broken link must not count as acknowledged";
    // The reset dropped the outstanding frame; nothing is sent any more.
    EXPECT_EQ(m_channel.UsedFrames(), 0);
    EXPECT_TRUE(Pump().empty());
    EXPECT_FALSE(m_channel.SendImmediate(LinkRecord::Nop()));
}

TEST_F(ChannelTest, ModuleFrameAfterTwentyFiveTimeOutsKeepsTheConnection)
{
    SendNops(1);
    Pump();
    int64_t timeout = 25000;
    for (int nack = 1; nack <= 25; ++nack) {
        Advance(timeout, [&] { return m_channel.Nack() == nack; });
        timeout = std::min<int64_t>(timeout * 2, 500000);
    }
    Ack(1, 0xFF);
    EXPECT_EQ(m_channel.Nack(), 0);
    EXPECT_FALSE(m_channel.ConnectionIsBad());
    Advance(timeout);
    EXPECT_EQ(m_channel.GetState(), STAT_CONNECTED);
}

TEST_F(ChannelTest, ConnectionTurnsBadAtTheSeventhTimeOutAndThenSendsNoEndcom)
{
    SendNops(1);
    Pump();
    int64_t timeout = 25000;
    for (int nack = 1; nack <= 7; ++nack) {
        Advance(timeout, [&] { return m_channel.Nack() == nack; });
        EXPECT_EQ(m_channel.ConnectionIsBad(), nack >= 7) << nack;
        timeout = std::min<int64_t>(timeout * 2, 500000);
    }
    Pump();
    EXPECT_FALSE(m_channel.SendEndcom());
    EXPECT_TRUE(Pump().empty());
}

TEST_F(ChannelTest, EndcomIsAHeaderOnlyFrameWithTheNextNumber)
{
    SendNops(2);
    Pump();
    std::thread sendThread([&] {
        WaitFor([&] { return m_queue.Size() > 0; });
        m_queue.RunOnce();
    });
    EXPECT_TRUE(m_channel.SendEndcom());
    sendThread.join();
    auto frames = m_adapter.log.Take();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].size(), 20u);
    EXPECT_EQ(Get16(frames[0].data() + 14), 0xFFFF);
    EXPECT_EQ(Get16(frames[0].data() + 16), 3);
}

// A channel whose lock the test can hold, to stop the send thread inside
// its hand-over of a frame.
class HeldChannel : public NetworkBuffer {
public:
    std::mutex& Mutex() { return m_lock; }
    SendBuffer* Slot(uint16_t sn) { return m_window[sn & 7]; }
};

TEST(SendQueue, EndcomCountsAsSentOnlyOnceTheChannelPutItOnTheWire)
{
    FakeClock clock;
    AlarmClock alarm{clock};
    JobList queue;
    FakeAdapter adapter;
    HeldChannel channel;
    channel.SetMacs(kHost, kModule);
    channel.SetSendQueue(&queue);
    channel.SetAdapter(&adapter);
    channel.InitTimers(alarm);
    channel.SetModStat(STAT_CONNECTED);

    std::atomic<bool> endcomReturned{false};
    std::thread closer([&] {
        channel.SendEndcom();
        endcomReturned = true;
    });
    ASSERT_TRUE(WaitFor([&] { return queue.Size() == 1; }));
    SendBuffer* endcom = channel.Slot(1);
    ASSERT_NE(endcom, nullptr);
    std::unique_lock<std::mutex> held(channel.Mutex());
    std::thread sender([&] { queue.RunOnce(); });
    ASSERT_TRUE(WaitFor([&] { return queue.Size() == 0; }));
    // Taken from the queue but not yet on the wire: a close that reset the
    // channel now would lose the frame.
    EXPECT_FALSE(queue.WaitUntilSent(endcom, 0));
    EXPECT_FALSE(endcomReturned);
    held.unlock();
    sender.join();
    closer.join();
    EXPECT_TRUE(queue.WaitUntilSent(endcom, 0));
    channel.ResetChannel();
    const auto frames = adapter.log.Take();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(Get16(frames[0].data() + 14), 0xFFFF);
    channel.StopTimers();
}

TEST_F(ChannelTest, OnlyAcceptedParameterRepliesWithValuesAreCounted)
{
    SendNops(3);
    Pump();
    EXPECT_EQ(m_channel.ParReplyCount(), 0u);
    Ack(1, 0xFF, 0, StatusBody(0, 1, 0, 0, {1, 2}));
    EXPECT_EQ(m_channel.ParReplyCount(), 0u) << "a status is no parameter reply";
    Ack(1, 0xFF, 23, StatusBody(0, 1, 0, 0, {5, 6}));
    EXPECT_EQ(m_channel.ParReplyCount(), 1u);
    --m_moduleSn; // the same module number again: stale
    Ack(1, 0xFF, 23, StatusBody(0, 1, 0, 0, {7, 8}));
    EXPECT_EQ(m_channel.ParReplyCount(), 1u) << "a stale reply is not fresh";
    Ack(1, 0xFF, 23, StatusBody(0, 1, 0, 0));
    EXPECT_EQ(m_channel.ParReplyCount(), 1u) << "a reply without values carries nothing";
    Ack(1, 0xFF, 23, StatusBody(0, 1, 0, 0, {9}));
    EXPECT_EQ(m_channel.ParReplyCount(), 2u);
    int32_t par[1] = {};
    m_channel.GetParValues(par, 1);
    EXPECT_EQ(par[0], 9);
}

TEST_F(ChannelTest, ResetStartsNumberingAgainAtOne)
{
    SendNops(3);
    Pump();
    m_channel.ResetChannel();
    EXPECT_EQ(m_channel.UsedFrames(), 0);
    SendNops(1);
    auto frames = Pump();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(Get16(frames[0].data() + 16), 1);
}

TEST_F(ChannelTest, IdleChannelSendsANopAfterOneSecondOnlyWhenConnected)
{
    Advance(999999);
    EXPECT_EQ(m_queue.Size(), 0u);
    Advance(1, [&] { return m_queue.Size() == 1; });
    auto frames = Pump();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0][20], CMD_NOP);

    m_channel.SetModStat(STAT_RESCOM);
    m_channel.SetModStat(STAT_FREE);
    Advance(3000000);
    EXPECT_EQ(m_queue.Size(), 0u);
}

TEST_F(ChannelTest, AFrameSentThirtyTimesBreaksTheLink)
{
    SendNops(1);
    Pump();
    // The module keeps reporting frame 1 missing.
    for (int i = 1; i < NetworkBuffer::kMaxSendings; ++i) {
        Ack(1, 0x7F);
        ASSERT_EQ(Pump().size(), 1u) << i;
    }
    Ack(1, 0x7F);
    EXPECT_TRUE(Pump().empty());
    EXPECT_EQ(m_channel.GetState(), STAT_BROKEN);
}

TEST_F(ChannelTest, StatusMessagesFillTheStatus)
{
    SendNops(1);
    Pump();
    Ack(1, 0xFF, 0, StatusBody(40, 0x0102, 0x10, 0xABCDEF, {11, -22, 33}));
    int level = 0;
    uint16_t flags = 0;
    EXPECT_EQ(m_channel.GetStatus(&level, &flags), 0x10);
    EXPECT_EQ(level, 40);
    EXPECT_EQ(m_channel.GetInputs(), 0xABCDEFu);
    int32_t counts[6] = {};
    uint16_t ref = 0;
    EXPECT_EQ(m_channel.GetPositions(counts, 9, &ref), 6);
    EXPECT_EQ(ref, 0x0102);
    EXPECT_EQ(counts[1], -22);
    m_channel.ClearStatusModbus();
    EXPECT_EQ(m_channel.GetStatus(nullptr, nullptr), 0);

    // A parameter reply keeps the reference; a status without counts moves it.
    Ack(1, 0xFF, 23, StatusBody(0, 0x7777, 0, 0, {5, 6}));
    int32_t par[6] = {};
    EXPECT_EQ(m_channel.GetParValues(par, 2), 2);
    EXPECT_EQ(par[0], 5);
    m_channel.GetPositions(counts, 1, &ref);
    EXPECT_EQ(ref, 0x0102);
    Ack(1, 0xFF, 0, StatusBody(0, 0x0200, 0, 0));
    m_channel.GetPositions(counts, 1, &ref);
    EXPECT_EQ(ref, 0x0200);
    EXPECT_EQ(counts[0], 11);
}

TEST_F(ChannelTest, StaleOrIdentificationFramesAcknowledgeButLeaveTheStatus)
{
    SendNops(2);
    Pump();
    Ack(1, 0xFF, 0, StatusBody(0, 0x0010, 0, 0));
    --m_moduleSn; // the same number again
    Ack(2, 0xFF, 0, StatusBody(0, 0x0020, 0, 0));
    uint16_t ref = 0;
    m_channel.GetPositions(nullptr, 0, &ref);
    EXPECT_EQ(ref, 0x0010);
    EXPECT_EQ(m_channel.UsedFrames(), 0); // its acknowledgement still counted
    EXPECT_EQ(m_channel.GetStats().staleSn, 1u);

    // An identification ahead in number is never read as a status.
    const char* text = "Mod\nHw V1.0\nSw V1.35 padding";
    Ack(2, 0xFF, 255, Bytes(text, text + std::strlen(text)));
    m_channel.GetPositions(nullptr, 0, &ref);
    EXPECT_EQ(ref, 0x0010);
}

TEST_F(ChannelTest, ModbusReplyUpTo253BytesIsKept)
{
    SendNops(1);
    Pump();
    Ack(1, 0xFF, 29, Bytes(253, 0x5A));
    uint8_t buf[300];
    EXPECT_EQ(m_channel.ReadModbusData(buf, sizeof buf), 253);
    EXPECT_EQ(buf[252], 0x5A);
    EXPECT_EQ(m_channel.ReadModbusData(buf, sizeof buf), 0);
    Ack(1, 0xFF, 29, Bytes(254, 0x5A));
    EXPECT_EQ(m_channel.ReadModbusData(buf, sizeof buf), 0);
}

TEST_F(ChannelTest, MalformedMessagesAreDroppedAndCounted)
{
    SendNops(1);
    Pump();
    Bytes shortStatus = ModuleFrame(++m_moduleSn, 1, 0xFF, 0, Bytes(6, 0)); // hlpLen 6
    m_channel.ReceivePacket(shortStatus.data(), shortStatus.size());
    Bytes lying = ModuleFrame(++m_moduleSn, 1, 0xFF, 0, StatusBody(5, 5, 0, 0));
    lying[20] = 40; // body claims more than the frame holds
    m_channel.ReceivePacket(lying.data(), lying.size());
    Bytes truncated = ModuleFrame(++m_moduleSn, 1, 0xFF, 0, StatusBody(5, 6, 0, 0));
    m_channel.ReceivePacket(truncated.data(), truncated.size() - 3);
    EXPECT_EQ(m_channel.GetStats().sizeErrors, 3u);
    uint16_t ref = 1;
    m_channel.GetPositions(nullptr, 0, &ref);
    EXPECT_EQ(ref, 0);
}

TEST_F(ChannelTest, HostAcknowledgesTheModulesNumberAndSurvivesJumps)
{
    SendNops(1);
    Pump();
    m_moduleSn = 0x0004;
    Ack(1, 0xFF);
    SendNops(1);
    auto frames = Pump();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0][18], 0x05);
    m_moduleSn = 0x0030; // nine or more lost module frames
    Ack(2, 0xFF);
    EXPECT_EQ(m_channel.GetStats().hostSnJumps, 1u);
    EXPECT_EQ(m_channel.GetState(), STAT_CONNECTED);
    SendNops(1);
    frames = Pump();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0][18], 0x31);
}

TEST_F(ChannelTest, LevelCountsQueuedSentAndOpenPositionRecords)
{
    const int32_t counts[3] = {1, 2, 3};
    LinkRecord pos;
    ASSERT_TRUE(pos.Positions(m_channel.NextReference(), counts, 3));
    ASSERT_TRUE(m_channel.SendImmediate(pos));
    ASSERT_TRUE(m_channel.SendBundled(pos));
    ASSERT_TRUE(m_channel.SendBundled(pos));
    int level = 0;
    m_channel.GetStatus(&level, nullptr);
    EXPECT_EQ(level, 3);
    Pump();
    Ack(1, 0xFF, 0, StatusBody(100, 1, 0, 0));
    m_channel.GetStatus(&level, nullptr);
    EXPECT_EQ(level, 102);
    EXPECT_EQ(m_channel.NextReference(), 2);
}

} // namespace

TEST_F(ChannelTest, AnOlderModuleFrameAcknowledgesNothing)
{
    SendNops(2);
    Pump();
    Ack(0, 0xFF, 0, StatusBody(0, 0x0010, 0, 0)); // newer frames of the module follow
    m_moduleSn = static_cast<uint16_t>(m_moduleSn + 5);
    Ack(0, 0xFF, 0, StatusBody(0, 0x0011, 0, 0));
    // A frame of the module's from before, its 8-bit fields naming both frames.
    m_moduleSn = static_cast<uint16_t>(m_moduleSn - 3);
    Ack(2, 0xFF, 0, StatusBody(0, 0x0020, 0, 0));
    EXPECT_EQ(m_channel.UsedFrames(), 2) << "frames acknowledged that the module never got";
    uint16_t ref = 0;
    m_channel.GetPositions(nullptr, 0, &ref);
    EXPECT_EQ(ref, 0x0011);
    EXPECT_EQ(m_channel.GetState(), STAT_CONNECTED);
}

TEST_F(ChannelTest, AFrameTheModuleMissesAfterItWasAcknowledgedBreaksTheLink)
{
    SendNops(3);
    Pump();
    Ack(3, 0xFF); // all three, so the host let them go
    SendNops(1);
    Pump();
    // The module's next answer says frame 2 never arrived: it can never be repeated.
    Ack(4, 0xDF);
    EXPECT_EQ(m_channel.GetState(), STAT_BROKEN);
    EXPECT_EQ(m_channel.GetStats().lostAcknowledged, 1u);
    EXPECT_FALSE(m_channel.SendImmediate(LinkRecord::Nop()));
}

TEST_F(ChannelTest, AnswersThatAcknowledgeNothingNewDoNotKeepTheLinkAlive)
{
    SendNops(2);
    Pump();
    Ack(1, 0xFF); // frame 1 arrived; frame 2 never will
    int64_t timeout = 25000;
    for (int nack = 1; nack <= 25; ++nack) {
        Advance(timeout, [&] { return m_channel.Nack() == nack; });
        Ack(1, 0xFF); // the module keeps answering, acknowledging nothing new
        timeout = std::min<int64_t>(timeout * 2, 500000);
    }
    Advance(timeout, [&] { return m_channel.GetState() == STAT_BROKEN; });
}

struct HaltCase {
    const char* name;
    std::function<LinkRecord()> record;
    bool everyTick;
};

class HaltRepeat : public ChannelTest, public ::testing::WithParamInterface<HaltCase> {};

// A record that halts the axes goes again every module tick until it is
// answered, with the frames before it, which the module must run first.
TEST_P(HaltRepeat, AHaltingFrameIsRepeatedEveryTickUntilAnswered)
{
    SendNops(1);
    ASSERT_TRUE(m_channel.SendImmediate(GetParam().record()));
    ASSERT_EQ(Pump().size(), 2u);
    if (!GetParam().everyTick) {
        Advance(NetworkBuffer::kHaltRepeatMicros * 4);
        EXPECT_TRUE(Pump().empty()) << "repeated before the usual time-out";
        return;
    }
    for (int tick = 1; tick <= 3; ++tick) {
        Advance(NetworkBuffer::kHaltRepeatMicros, [&] { return m_queue.Size() == 2; });
        const auto frames = Pump();
        ASSERT_EQ(frames.size(), 2u) << tick;
        EXPECT_EQ(Get16(frames[0].data() + 16), 1);
        EXPECT_EQ(Get16(frames[1].data() + 16), 2);
    }
    Ack(2, 0xFF);
    Advance(NetworkBuffer::kHaltRepeatMicros * 4);
    EXPECT_TRUE(Pump().empty()) << "repeated after its answer";
}

INSTANTIATE_TEST_SUITE_P(Records, HaltRepeat,
                         ::testing::Values(HaltCase{"stop", [] { return LinkRecord::Simple(CMD_STOP); }, true},
                                           HaltCase{"clearBuffer", [] { return LinkRecord::Simple(CMD_CLEAR_BUFFER); },
                                                    true},
                                           HaltCase{"feedHold",
                                                    [] {
                                                        LinkRecord r;
                                                        r.FeedOverride(0.0);
                                                        return r;
                                                    },
                                                    true},
                                           HaltCase{"feedHalf",
                                                    [] {
                                                        LinkRecord r;
                                                        r.FeedOverride(50.0);
                                                        return r;
                                                    },
                                                    false}),
                         [](const auto& tc) { return std::string(tc.param.name); });

// Counts that moved further than the axis can since the module made the last
// ones are refused. The time runs from when the host sent the frame those
// last counts answered, so an answer that came late does not make the next
// one look too fast; a counter the host loads may jump.
TEST_F(ChannelTest, CountsFasterThanTheAxisAreRefused)
{
    const int32_t limits[1] = {100}; // counts a tick
    m_channel.SetAxisStepLimits(limits, 1);
    const auto counts = [&] {
        int32_t c = 0;
        m_channel.GetPositions(&c, 1, nullptr);
        return c;
    };
    SendNops(1);
    Pump();
    Ack(1, 0xFF, 0, StatusBody(0, 0, 0, 0, {1000})); // the first counts are taken as they are
    ASSERT_EQ(counts(), 1000);
    // 20 ms: four ticks, the one begun and two of interpolation.
    Advance(20000);
    SendNops(1);
    Pump();
    Ack(2, 0xFF, 0, StatusBody(0, 0, 0, 0, {1700}));
    EXPECT_EQ(counts(), 1700);
    SendNops(1);
    Pump();
    Ack(3, 0xFF, 0, StatusBody(0, 0, 0, 0, {2001}));
    EXPECT_EQ(counts(), 1700) << "three ticks at most since frame 2 left";
    EXPECT_EQ(m_channel.GetStats().refused, 1u);
    EXPECT_EQ(m_channel.UsedFrames(), 1) << "its acknowledgement was not taken either";
    Ack(3, 0xFF, 0, StatusBody(0, 0, 0, 0, {2000}));
    EXPECT_EQ(counts(), 2000);
    EXPECT_EQ(m_channel.UsedFrames(), 0);

    // The answer to frame 4 arrives 200 ms after it left; the next answer,
    // sent at once, may show 200 ms of motion.
    SendNops(1);
    Pump();
    Advance(200000);
    Pump();
    Ack(4, 0xFF, 0, StatusBody(0, 0, 0, 0, {2100}));
    SendNops(1);
    Pump();
    Ack(5, 0xFF, 0, StatusBody(0, 0, 0, 0, {6100}));
    EXPECT_EQ(counts(), 6100);

    // A counter loaded by the host: its new value is taken.
    LinkRecord load;
    ASSERT_TRUE(load.SetAxisPosition(0, 500000));
    ASSERT_TRUE(m_channel.SendImmediate(load));
    Pump();
    Ack(6, 0xFF, 0, StatusBody(0, 0, 0, 0, {500000}));
    EXPECT_EQ(counts(), 500000);
    EXPECT_EQ(m_channel.GetStats().refused, 1u);
}
