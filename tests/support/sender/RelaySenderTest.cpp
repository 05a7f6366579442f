/*
 * Tests RelaySender against a scripted link instead of a network. A test submits frames, the
 * sender passes them to FakeLink on a thread of its own, and the link notes connects, sends and
 * disconnects in order, so that whole call lists can be compared. Where a frame must reach the
 * link before the next is submitted, the test waits with AwaitCalls, because a newer frame
 * replaces one still waiting. Final results are read after Stop. The last test covers the send
 * count that all senders of the process share.
 */
#include "support/RelaySender.h"

#include "foundation/FakeClock.h"
#include "foundation/LogFilter.h"
#include "foundation/LogMessage.h"
#include "foundation/LogSink.h"
#include "support/MemorySink.h"
#include "support/RelayLink.h"
#include "support/RelayProtocol.h"

#include <gtest/gtest.h>
#include <lz4.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace {

// A relay link whose answers the test scripts and whose sends the test can
// hold until it lets them go. Every call is recorded in order.
class FakeLink : public RelayLink {
public:
    explicit FakeLink(FakeClock& clock) : m_clock(clock) {}

    bool ConnectAndHello(std::string& error) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Each attempt uses up one scripted result; once the script is empty, every connect
        // succeeds.
        bool ok = m_connectResults.empty() ? true : m_connectResults.front();
        if (!m_connectResults.empty())
            m_connectResults.pop_front();
        m_connected = ok;
        error = ok ? "" : "connect failed";
        Record("connect " + std::to_string(ok));
        return ok;
    }
    bool IsConnected() const override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_connected;
    }
    bool SendImages(const std::vector<RelayImage>& images, std::string& error) override
    {
        std::unique_lock<std::mutex> lock(m_lock);
        sent.push_back(images);
        // Recorded before the wait below, so AwaitCalls can tell a test that a send is under way
        // while it is still held.
        Record("send " + std::to_string(images.at(0).width));
        // Waiting gives up the lock, which lets Hold, Abort and Calls in while the send is
        // blocked.
        m_changed.wait(lock, [this] { return !m_hold || m_aborted; });
        if (m_aborted)
            return false;
        // The fake clock moves only here, by 1000 microseconds for each send that was not aborted,
        // whether it succeeds or fails.
        m_clock.AdvanceMicros(m_sendMicros);
        const bool ok = m_sendResults.empty() ? true : m_sendResults.front();
        if (!m_sendResults.empty())
            m_sendResults.pop_front();
        if (!ok)
            error = "send window blob failed";
        return ok;
    }
    void Disconnect() override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_connected = false;
        Record("disconnect");
    }
    void Abort() override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Nothing clears this flag, so after an abort each later send on the same link fails as
        // well. The abort itself adds no entry to the recorded calls.
        m_aborted = true;
        m_changed.notify_all();
    }
    std::string Failure() const override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_failure;
    }
    void Fail(const std::string& why)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Sets only the text that Failure reports; whether a connect succeeds still depends on the
        // script.
        m_failure = why;
    }

    void ScriptConnects(std::deque<bool> results)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_connectResults = std::move(results);
    }
    void ScriptSends(std::deque<bool> results)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_sendResults = std::move(results);
    }
    void Hold(bool hold)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_hold = hold;
        m_changed.notify_all();
    }
    // Blocks until n calls have been recorded; returns them.
    std::vector<std::string> AwaitCalls(size_t n)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        // n counts from the link's creation, not from the last wait, and there is no timeout. More
        // than n calls may already be there on return.
        m_changed.wait(lock, [&] { return m_calls.size() >= n; });
        return m_calls;
    }
    std::vector<std::string> Calls()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_calls;
    }

    // Includes sends that failed or were aborted. It is public and read without the lock, so tests
    // look at it only after Stop.
    std::vector<std::vector<RelayImage>> sent;

private:
    void Record(std::string call)
    {
        // The caller must already hold m_lock; the mutex is not recursive, so taking it again here
        // would hang.
        m_calls.push_back(std::move(call));
        m_changed.notify_all();
    }

    FakeClock& m_clock;
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<bool> m_connectResults, m_sendResults;
    std::vector<std::string> m_calls;
    bool m_connected = false;
    bool m_hold = false;
    bool m_aborted = false;
    std::string m_failure;
    int64_t m_sendMicros = 1000;
};

// The frame's width tells the frames apart in the recorded calls.
CaptureFrame Frame(int32_t width, uint8_t shade = 0x40)
{
    CaptureFrame f;
    f.x = 7;
    f.y = 9;
    f.width = width;
    f.height = 2;
    // Three bytes per pixel and two rows: a width of 5 gives 30 bytes. The size must match width
    // and height, or the sender ignores the frame.
    f.rgb.assign(static_cast<size_t>(width) * 2 * 3, shade);
    return f;
}

class RelaySenderTest : public ::testing::Test {
protected:
    // Must be declared before m_link, which is built with a reference to it.
    FakeClock m_clock;
    FakeLink m_link{m_clock};
};

TEST_F(RelaySenderTest, SendsTheFramePackedWithItsRectangle)
{
    RelaySender sender(m_link, m_clock);
    ASSERT_TRUE(sender.Start());
    CaptureFrame frame = Frame(5);
    for (size_t i = 0; i < frame.rgb.size(); ++i)
        frame.rgb[i] = static_cast<uint8_t>(i * 37);
    sender.Submit(frame);
    m_link.AwaitCalls(2);
    sender.Stop();

    ASSERT_EQ(m_link.sent.size(), 1u);
    const RelayImage& image = m_link.sent[0].at(0);
    EXPECT_EQ(image.x, 7);
    EXPECT_EQ(image.y, 9);
    EXPECT_EQ(image.width, 5);
    EXPECT_EQ(image.height, 2);
    ASSERT_GT(image.payload.size(), RelayProtocol::WindowHeaderSize);
    std::vector<uint8_t> unpacked(frame.rgb.size());
    // Returns the number of bytes unpacked, or a negative value for malformed data, so the check
    // on n covers both.
    const int n = LZ4_decompress_safe(
        reinterpret_cast<const char*>(image.payload.data()) + RelayProtocol::WindowHeaderSize,
        reinterpret_cast<char*>(unpacked.data()),
        static_cast<int>(image.payload.size() - RelayProtocol::WindowHeaderSize), static_cast<int>(unpacked.size()));
    EXPECT_EQ(n, static_cast<int>(frame.rgb.size()));
    EXPECT_EQ(unpacked, frame.rgb);
    EXPECT_EQ(sender.SentCount(), 1u);
}

TEST_F(RelaySenderTest, OnlyTheNewestFrameWaits)
{
    RelaySender sender(m_link, m_clock);
    m_link.Hold(true);
    ASSERT_TRUE(sender.Start());
    sender.Submit(Frame(1));
    m_link.AwaitCalls(2); // connect, send 1 (held)
    sender.Submit(Frame(2));
    sender.Submit(Frame(3));
    sender.Submit(Frame(4));
    m_link.Hold(false);
    m_link.AwaitCalls(3);
    sender.Stop();
    EXPECT_EQ(m_link.Calls(), (std::vector<std::string>{"connect 1", "send 1", "send 4", "disconnect"}));
}

TEST_F(RelaySenderTest, EachFrameBringsOneReconnectWhileTheRelayIsDown)
{
    m_link.ScriptConnects({false, false, true});
    RelaySender sender(m_link, m_clock);
    ASSERT_TRUE(sender.Start());
    sender.Submit(Frame(1));
    // Start has made the first attempt and frame 1 the second. Without this wait frame 2 could
    // replace frame 1 and save an attempt.
    m_link.AwaitCalls(2);
    sender.Submit(Frame(2));
    m_link.AwaitCalls(4);
    sender.Stop();
    // Frame 1 is dropped with its failed attempt; frame 2 goes out after the next.
    EXPECT_EQ(m_link.Calls(),
              (std::vector<std::string>{"connect 0", "connect 0", "connect 1", "send 2", "disconnect"}));
}

// A link that no reconnect can mend: the sender tries no more, so no frame
// brings another attempt; its session is ended by the one who asks.
TEST_F(RelaySenderTest, ALinkBrokenForGoodIsNotTriedAgain)
{
    // The second result is there to be left over: another attempt would succeed and show up as
    // "connect 1".
    m_link.ScriptConnects({false, true});
    m_link.Fail("ReceiveThread Create() failed");
    RelaySender sender(m_link, m_clock);
    ASSERT_TRUE(sender.Start());
    m_link.AwaitCalls(1);
    sender.Submit(Frame(1));
    sender.Submit(Frame(2));
    sender.Stop();
    EXPECT_EQ(m_link.Calls(), (std::vector<std::string>{"connect 0", "disconnect"}));
    EXPECT_TRUE(m_link.sent.empty());
}

TEST_F(RelaySenderTest, AFailedSendDisconnectsAndTheNextFrameReconnects)
{
    m_link.ScriptSends({false, true});
    RelaySender sender(m_link, m_clock);
    ASSERT_TRUE(sender.Start());
    sender.Submit(Frame(1));
    // Connect, send 1 and disconnect; only then is frame 2 sure to meet a closed link.
    m_link.AwaitCalls(3);
    sender.Submit(Frame(2));
    m_link.AwaitCalls(5);
    sender.Stop();
    EXPECT_EQ(m_link.Calls(),
              (std::vector<std::string>{"connect 1", "send 1", "disconnect", "connect 1", "send 2", "disconnect"}));
    EXPECT_EQ(sender.SentCount(), 1u);
}

TEST_F(RelaySenderTest, EmptyFramesNeitherGoOutNorReplaceAWaitingFrame)
{
    RelaySender sender(m_link, m_clock);
    m_link.Hold(true);
    ASSERT_TRUE(sender.Start());
    sender.Submit(Frame(1));
    m_link.AwaitCalls(2);
    CaptureFrame wrongSize = Frame(3);
    // 17 bytes remain where 3 x 2 pixels need 18.
    wrongSize.rgb.pop_back();
    sender.Submit(Frame(2));
    sender.Submit(CaptureFrame{});
    sender.Submit(wrongSize);
    m_link.Hold(false);
    m_link.AwaitCalls(3);
    sender.Stop();
    EXPECT_EQ(m_link.Calls(), (std::vector<std::string>{"connect 1", "send 1", "send 2", "disconnect"}));
}

TEST_F(RelaySenderTest, StopEndsABlockedSendWithoutReconnecting)
{
    RelaySender sender(m_link, m_clock);
    m_link.Hold(true);
    ASSERT_TRUE(sender.Start());
    sender.Submit(Frame(1));
    m_link.AwaitCalls(2);
    sender.Submit(Frame(2));
    // The hold is never lifted, so the blocked send can return only through Abort. The second Stop
    // checks that a repeated call does no harm.
    sender.Stop();
    sender.Stop();
    const auto calls = m_link.Calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "connect 1"), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "send 2"), 0);
    EXPECT_EQ(sender.SentCount(), 0u);
}

TEST_F(RelaySenderTest, StopWhileWaitingForAFrameEndsAtOnce)
{
    RelaySender sender(m_link, m_clock);
    ASSERT_TRUE(sender.Start());
    // A sender that is already running refuses a second Start, and the call list below shows no
    // second connect.
    EXPECT_FALSE(sender.Start());
    m_link.AwaitCalls(1);
    sender.Stop();
    EXPECT_EQ(m_link.Calls(), (std::vector<std::string>{"connect 1", "disconnect"}));
}

} // namespace

// The send log is thinned by one count for the whole run: a session too short
// for thirty sends of its own still logs the send that is the run's thirtieth.
TEST_F(RelaySenderTest, EveryThirtiethSendOfTheRunIsLoggedAcrossSessions)
{
    MemorySink sink;
    const int oldMask = LogFilter::GetMask();
    const int oldLevel = LogFilter::GetLevel();
    LogFilter::SetMask(LogUserActions);
    LogFilter::SetLevel(LogDebug);
    // Mask, level and sink are global, so the old values are kept and put back before the local
    // sink goes out of scope.
    LogSink* previous = LogSink::Install(&sink);

    // The first session stops one send short of the run's next logged one.
    const uint32_t first = RelaySender::LogEvery - 1 - RelaySender::SendsInProcess() % RelaySender::LogEvery;
    {
        RelaySender sender(m_link, m_clock);
        ASSERT_TRUE(sender.Start());
        // With LogEvery at 30 and 4 earlier sends in the process, first is 30 - 1 - 4 = 25, which
        // brings the count to 29. At 29 already, first is 0 and the loop sends nothing.
        for (uint32_t k = 1; k <= first; ++k) {
            sender.Submit(Frame(static_cast<int32_t>(k)));
            // Waiting for every send keeps the next frame from replacing this one, which would
            // leave the count short.
            m_link.AwaitCalls(1 + k); // connect, then one send per frame
        }
        sender.Stop();
    }
    EXPECT_EQ(sink.Count("RS: SendWindowsBlob"), 0u);
    // A fresh link starts with an empty call list, so two calls mean this session's own connect
    // and send.
    FakeLink next(m_clock);
    {
        RelaySender sender(next, m_clock);
        ASSERT_TRUE(sender.Start());
        sender.Submit(Frame(1));
        next.AwaitCalls(2);
        // The link records a send before it returns, so only after Stop is the log line sure to
        // have been written.
        sender.Stop();
    }
    LogSink::Install(previous);
    LogFilter::SetMask(oldMask);
    LogFilter::SetLevel(oldLevel);
    EXPECT_EQ(sink.Count("RS: SendWindowsBlob ok=1 windows=1"), 1u);
    EXPECT_EQ(RelaySender::SendsInProcess() % RelaySender::LogEvery, 0u);
}
