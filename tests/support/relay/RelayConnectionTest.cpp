/*
 * Runs a RelayConnection over loopback TLS against a RelaySimulator that plays the relay, and
 * checks the frames it sends, the calls it makes on the injector and the files it hands over. Most
 * tests connect through the fixture, which accepts on a second thread, and open the way for input
 * by streaming one image first. Input and files are handled while the test thread goes on, so a
 * test sends, calls Sync and only then looks at what was recorded. Input limits are measured on a
 * FakeClock that the test moves by exact microseconds; the loops on real time only keep a broken
 * run from hanging.
 */
#include "support/RelayConnection.h"

#include "foundation/FakeClock.h"
#include "support/RelayFileHandler.h"
#include "support/RelayInputInjector.h"
#include "support/ThreadsCannotStart.h"
#include "support/https/HttpsTestServer.h"

#include "RecordingInjector.h"
#include "RelaySimulator.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <future>
#include <random>

namespace {

using P = RelayProtocol;

// Takes files without ever calling FileHandled, so the first file counts as still being with the
// handler until the test itself says otherwise. Callbacks can come while the test thread reads, so
// each one takes m_lock, and a test that reads the fields directly has to hold it too.
class RecordingFiles : public RelayFileHandler {
public:
    void FileReceived(RelayProtocol::File file) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        files.push_back(std::move(file));
    }
    void FileRefused(const std::string& name, size_t waiting) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Name and count go into one string, so one comparison covers both: a.nc refused with 3
        // waiting becomes "a.nc behind 3".
        refused.push_back(name + " behind " + std::to_string(waiting));
    }
    void FileRequested() override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        ++requests;
    }
    // Takes m_lock itself, so it must not be called while the caller holds it; std::mutex is not
    // recursive.
    size_t Count()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return files.size();
    }
    std::mutex m_lock;
    std::vector<RelayProtocol::File> files;
    std::vector<std::string> refused;
    int requests = 0;
};

// The injector's calls once there are at least count of them (or after a
// generous deadline that only a broken run reaches).
std::vector<std::string> TakeWhenDone(RecordingInjector& injector, size_t count)
{
    std::vector<std::string> calls;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Take hands over what was recorded and empties the recorder, so partial results are appended
    // in order until there are enough. The result can hold more than count calls, and at the
    // deadline fewer; both then show up in the caller's comparison.
    while (calls.size() < count && std::chrono::steady_clock::now() < deadline) {
        auto more = injector.Take();
        calls.insert(calls.end(), more.begin(), more.end());
        std::this_thread::yield();
    }
    return calls;
}

RelayImage Image(int32_t x, int32_t y, int32_t width, int32_t height)
{
    // Three bytes for each pixel: 4 by 4 makes 48. The product is formed in 32 bits before the
    // cast, so the sizes have to stay small.
    const std::vector<uint8_t> rgb(static_cast<size_t>(width * height * 3), 0x80);
    // The rectangle goes in twice, as fields and inside the blob, and the two have to agree.
    return RelayImage{x, y, width, height, P::WindowBlob(x, y, width, height, rgb.data())};
}

// A loopback port where nobody listens for as long as this lives: bound to
// a socket that never listens, so no other socket can take it meanwhile.
class RefusingPort {
public:
    // Any step that fails leaves m_port at 0, which the user of the class has to check before
    // relying on the port.
    RefusingPort()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The zeroed address leaves sin_port at 0, so bind picks a free port, and getsockname then
        // reads back which one it was.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
    }
    ~RefusingPort()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // A copy would close the same descriptor a second time, perhaps after it had been given to
    // another socket.
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;
    uint16_t Port() const { return m_port; }

private:
    int m_fd = -1;
    uint16_t m_port = 0;
};

// Starts a relay with the good certificate for each test. A connection declared in a test body
// goes away before m_relay and m_clock, which belong to the fixture, so both outlive it.
class RelayConnectionTest : public CertificatesTest {
protected:
    void SetUp() override
    {
        CertificatesTest::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so it has to be
        // looked for here before s_certs is used.
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(m_relay.Start(s_certs->Cert("good"), s_certs->Key("good")));
    }
    RelayConnection::Endpoint Endpoint(const std::string& host = "localhost") const
    {
        // The port is known only once the relay has started, so this cannot be called before SetUp
        // is through.
        return {host, m_relay.Port(), s_certs->Ca(), "session-token", "machine-7"};
    }
    // Connects and takes the hello; returns its frame.
    RelaySimulator::Frame Connect(RelayConnection& connection)
    {
        // The handshake needs both sides at the same time: accepting on the test's own thread
        // would leave ConnectAndHello without an answer.
        auto accepted = std::async(std::launch::async, [this] { return m_relay.Accept(); });
        std::string error;
        // EXPECT rather than ASSERT, because ASSERT can only be used in a function that returns
        // void.
        EXPECT_TRUE(connection.ConnectAndHello(error)) << error;
        // Waiting for the accept here also keeps two threads from using m_relay at once, as the
        // next step reads from it.
        EXPECT_TRUE(accepted.get());
        RelaySimulator::Frame hello;
        EXPECT_TRUE(m_relay.Read(hello));
        return hello;
    }
    // Viewer ready and one image of the given rectangle sent.
    void Stream(RelayConnection& connection, const RelayImage& image)
    {
        // Sent first because SendImages waits for the viewer; the other way round this thread
        // would block before it could announce one. Both answers are read here so that a later
        // ReadType does not find them. A failed ASSERT leaves only this helper, not the test that
        // called it.
        ASSERT_TRUE(m_relay.Send(P::MsgViewerReady));
        std::string error;
        ASSERT_TRUE(connection.SendImages({image}, error)) << error;
        ASSERT_EQ(m_relay.ReadType(), P::MsgClientReady);
        ASSERT_EQ(m_relay.ReadType(), P::MsgWindowsBlob);
    }

    RelaySimulator m_relay;
    FakeClock m_clock;
};

TEST_F(RelayConnectionTest, HelloCarriesTheSessionTokenAndImagesWaitForTheViewer)
{
    RelayConnection connection(Endpoint(), m_clock, nullptr, nullptr);
    const auto hello = Connect(connection);
    EXPECT_EQ(hello.header.type, P::MsgHello);
    EXPECT_EQ(hello.header.sequence, 1u);
    // Compared as text, so the order of the keys and the missing spaces are part of the check.
    EXPECT_EQ(std::string(hello.payload.begin(), hello.payload.end()),
              R"({"role":"client","token":"session-token","machine_id":"machine-7"})");
    EXPECT_TRUE(connection.IsConnected());

    // SendImages blocks until a viewer is ready, so it runs on its own thread while this one plays
    // the relay.
    auto sent = std::async(std::launch::async, [&] {
        std::string error;
        return connection.SendImages({Image(0, 0, 4, 4)}, error);
    });
    // Before readiness only the pong may come: an image here would arrive first.
    ASSERT_TRUE(m_relay.Send(P::MsgPing));
    EXPECT_EQ(m_relay.ReadType(), P::MsgPong);
    EXPECT_FALSE(connection.IsViewerReady());

    ASSERT_TRUE(m_relay.Send(P::MsgViewerReady));
    EXPECT_EQ(m_relay.ReadType(), P::MsgClientReady);
    EXPECT_EQ(m_relay.ReadType(), P::MsgWindowsBlob);
    EXPECT_TRUE(sent.get());

    // A second announcement is answered as well, although no image is waiting any more.
    ASSERT_TRUE(m_relay.Send(P::MsgViewerReady));
    EXPECT_EQ(m_relay.ReadType(), P::MsgClientReady);
}

TEST_F(RelayConnectionTest, ReconnectContinuesTheSequenceNumbers)
{
    // One object is used for both connections, since the counter belongs to it and not to the
    // socket: hello 1, pong 2, and 3 for the hello after the reconnect.
    RelayConnection connection(Endpoint(), m_clock, nullptr, nullptr);
    EXPECT_EQ(Connect(connection).header.sequence, 1u);
    ASSERT_TRUE(m_relay.Send(P::MsgPing));
    RelaySimulator::Frame pong;
    // Reads the whole frame, as ReadType would not give the sequence number.
    ASSERT_TRUE(m_relay.Read(pong));
    EXPECT_EQ(pong.header.sequence, 2u);

    connection.Disconnect();
    EXPECT_FALSE(connection.IsConnected());
    const auto hello = Connect(connection);
    EXPECT_EQ(hello.header.type, P::MsgHello);
    EXPECT_EQ(hello.header.sequence, 3u);
}

TEST_F(RelayConnectionTest, RefusedEndpointsLeaveNothingOpen)
{
    // Has a certificate from the same authority as the good one but for another host, so only the
    // name check can turn it down.
    RelaySimulator wrongHost;
    ASSERT_TRUE(wrongHost.Start(s_certs->Cert("wrong"), s_certs->Key("wrong")));
    // A port closed after use could be taken meanwhile by a server of a test
    // running beside this one; this one stays bound, never listening.
    const RefusingPort closed;
    ASSERT_NE(closed.Port(), 0);
    struct Case {
        const char* what;
        RelayConnection::Endpoint endpoint;
        RelaySimulator* server;
        const char* error;
    };
    // Each error text belongs to one step (name lookup, connect or handshake), so a case cannot
    // pass because an earlier step failed. Names under .invalid are reserved and do not resolve.
    const Case cases[] = {
        {"certificate of another host",
         {"localhost", wrongHost.Port(), s_certs->Ca(), "t", ""},
         &wrongHost,
         "TLS handshake failed"},
        {"authority not trusted", {"localhost", m_relay.Port(), "", "t", ""}, &m_relay, "TLS handshake failed"},
        {"name does not resolve", {"relay.invalid", 9443, s_certs->Ca(), "t", ""}, nullptr, "getaddrinfo failed"},
        {"nobody listens", {"127.0.0.1", closed.Port(), s_certs->Ca(), "t", ""}, nullptr, "connect failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RelayConnection connection(c.endpoint, m_clock, nullptr, nullptr);
        std::future<void> server;
        // Only the handshake cases get as far as a server, and that one has to answer on a thread
        // of its own while ConnectAndHello runs.
        if (c.server)
            server = std::async(std::launch::async, [s = c.server] { s->AcceptAndFail(); });
        std::string error;
        EXPECT_FALSE(connection.ConnectAndHello(error));
        // Looks for the text inside the message, which leaves room for further detail around it.
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_FALSE(connection.IsConnected());
        // A default-constructed future must not be waited on. Where there is a server, its thread
        // has to finish before the next case starts.
        if (server.valid())
            server.get();
    }
}

// No thread to receive on: the connection says why, leaves nothing open,
// and keeps the failure for its sender, whom no reconnect would help.
TEST_F(RelayConnectionTest, AReceiveThreadThatCannotStartLeavesNothingOpenAndSaysSo)
{
    RecordingInjector injector;
    RelayConnection connection(Endpoint(), m_clock, &injector, nullptr);
    // Started before ThreadsCannotStart takes effect, because std::async needs a thread itself.
    auto accepted = std::async(std::launch::async, [this] { return m_relay.Accept(); });
    std::string error;
    {
        // Lives only as long as this one call, so the rest of the test can start threads again.
        const ThreadsCannotStart noThreads;
        EXPECT_FALSE(connection.ConnectAndHello(error));
    }
    EXPECT_EQ(error, RelayConnection::NoReceiveThread);
    EXPECT_FALSE(connection.IsConnected());
    EXPECT_EQ(connection.Failure(), RelayConnection::NoReceiveThread);
    ASSERT_TRUE(accepted.get());
    // The hello still arrives: it goes out before the missing thread ends the attempt.
    EXPECT_EQ(m_relay.ReadType(), P::MsgHello);
    EXPECT_TRUE(m_relay.ClientClosed()) << "the connection is closed again";
    connection.Disconnect();
    EXPECT_EQ(connection.Failure(), RelayConnection::NoReceiveThread) << "it stays";
}

TEST_F(RelayConnectionTest, AnIpAddressIsCheckedAgainstTheCertificate)
{
    // The same relay and certificate as for localhost, reached by number, so the handshake has to
    // accept the certificate for the address too.
    RelayConnection connection(Endpoint("127.0.0.1"), m_clock, nullptr, nullptr);
    EXPECT_EQ(Connect(connection).header.type, P::MsgHello);
}

TEST_F(RelayConnectionTest, InputNeedsConsentAnImageAndAPositionInsideIt)
{
    RecordingInjector injector;
    RelayConnection connection(Endpoint(), m_clock, &injector, nullptr);
    Connect(connection);
    // Consent is given first, so that the missing image alone holds the next two events back.
    connection.AllowControl(true);

    // Before the first image of the connection nothing is injected.
    ASSERT_TRUE(m_relay.Send(P::MsgInputEvent, RelaySimulator::InputPayload(P::MouseMove, 0, 1, 1)));
    // A key has no position to check, yet it has to wait for the first image as well.
    ASSERT_TRUE(m_relay.Send(P::MsgInputEvent, RelaySimulator::InputPayload(P::KeyDown, 0, 0, 0, 0, 65, 0)));
    ASSERT_TRUE(m_relay.Sync());
    EXPECT_TRUE(injector.Take().empty());

    // The offset tells image positions from screen positions: 10,5 in the image becomes 110,205.
    // With 50 by 40 pixels the last one is 49,39, so x 50 is already outside.
    Stream(connection, Image(100, 200, 50, 40));
    struct Case {
        const char* what;
        std::vector<uint8_t> payload;
        std::vector<std::string> calls;
    };
    // After the kind, InputPayload takes button, x, y, wheel, key code and character. Events with
    // a position move the pointer first and then act. The letter code 97 comes out as 65. The
    // order of the cases matters: button 1 and key 65 are pressed here and not let go, which the
    // check after the loop counts on.
    const std::vector<Case> cases = {
        {"move inside", RelaySimulator::InputPayload(P::MouseMove, 0, 10, 5), {"move 110,205"}},
        {"last pixel", RelaySimulator::InputPayload(P::MouseMove, 0, 49, 39), {"move 149,239"}},
        {"right of the image", RelaySimulator::InputPayload(P::MouseMove, 0, 50, 5), {}},
        {"above the image", RelaySimulator::InputPayload(P::ButtonDown, 1, 3, -1), {}},
        {"button down", RelaySimulator::InputPayload(P::ButtonDown, 1, 0, 0), {"move 100,200", "down 1"}},
        {"button up", RelaySimulator::InputPayload(P::ButtonUp, 3, 1, 1), {"move 101,201", "up 3"}},
        {"unknown button moves only", RelaySimulator::InputPayload(P::ButtonDown, 4, 2, 2), {"move 102,202"}},
        {"wheel", RelaySimulator::InputPayload(P::Wheel, 0, 2, 2, -120), {"move 102,202", "wheel -120"}},
        {"wheel 0 moves only", RelaySimulator::InputPayload(P::Wheel, 0, 2, 2, 0), {"move 102,202"}},
        {"letter key", RelaySimulator::InputPayload(P::KeyDown, 0, 0, 0, 0, 97, 0), {"key down 65/0"}},
        {"character", RelaySimulator::InputPayload(P::KeyUp, 0, 0, 0, 0, 1, 228), {"key up 1/228"}},
        {"unknown kind", RelaySimulator::InputPayload(7, 1, 1, 1), {}},
        {"short event", std::vector<uint8_t>(P::InputEventSize - 1, 1), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(m_relay.Send(P::MsgInputEvent, c.payload));
        // Waits for each event by itself, so that its calls are not taken for those of the next
        // case.
        ASSERT_TRUE(m_relay.Sync());
        EXPECT_EQ(injector.Take(), c.calls);
    }

    // Button 1 and the letter key are still down: taking control back lets them go.
    connection.AllowControl(false);
    // Keys are released before buttons, although button 1 went down before the key. No Sync is
    // needed, as AllowControl releases before it returns.
    EXPECT_EQ(injector.Take(), (std::vector<std::string>{"key up 65/0", "up 1"}));
    ASSERT_TRUE(m_relay.Send(P::MsgInputEvent, RelaySimulator::InputPayload(P::MouseMove, 0, 1, 1)));
    ASSERT_TRUE(m_relay.Sync());
    EXPECT_TRUE(injector.Take().empty()) << "input without consent";

    connection.AllowControl(true);
    // The window counts from the last image, and the clock has not moved since that was sent.
    // Exactly InputWindowMicros later input still passes; one microsecond more and it is dropped.
    m_clock.AdvanceMicros(RelayConnection::InputWindowMicros);
    ASSERT_TRUE(m_relay.Send(P::MsgInputEvent, RelaySimulator::InputPayload(P::MouseMove, 0, 1, 1)));
    ASSERT_TRUE(m_relay.Sync());
    EXPECT_EQ(injector.Take(), std::vector<std::string>{"move 101,201"});
    m_clock.AdvanceMicros(1);
    ASSERT_TRUE(m_relay.Send(P::MsgInputEvent, RelaySimulator::InputPayload(P::MouseMove, 0, 1, 1)));
    ASSERT_TRUE(m_relay.Sync());
    EXPECT_TRUE(injector.Take().empty()) << "input long after the last image";
}

// Whatever ends the remote input (control taken back, images stalled past
// the input window, the relay gone), every key and button the supporter
// pressed is released once; a held button is let go outside the image too.
TEST_F(RelayConnectionTest, EveryPressIsReleasedWhenRemoteInputEnds)
{
    // Revoke takes the consent back. The three stalls differ in what follows them: another input
    // event, another image, or nothing. Drop is the relay closing the link.
    enum class End { Revoke, Stall, StallUntilNextImage, StallAlone, Drop };
    for (End end : {End::Revoke, End::Stall, End::StallUntilNextImage, End::StallAlone, End::Drop}) {
        SCOPED_TRACE(static_cast<int>(end));
        // Declared outside the block of the connection, so it outlives the connection that calls
        // it.
        RecordingInjector injector;
        {
            RelayConnection connection(Endpoint(), m_clock, &injector, nullptr);
            Connect(connection);
            connection.AllowControl(true);
            // The clock is not set back between rounds; this image opens a fresh input window for
            // each of them.
            Stream(connection, Image(0, 0, 20, 20));
            ASSERT_TRUE(m_relay.Send(P::MsgInputEvent, RelaySimulator::InputPayload(P::KeyDown, 0, 0, 0, 0, 74, 0)));
            ASSERT_TRUE(m_relay.Send(P::MsgInputEvent, RelaySimulator::InputPayload(P::ButtonDown, 2, 5, 5)));
            ASSERT_TRUE(m_relay.Sync());
            EXPECT_EQ(injector.Take(), (std::vector<std::string>{"key down 74/0", "move 5,5", "down 2"}));
            const std::vector<std::string> released{"key up 74/0", "up 2"};
            switch (end) {
            case End::Revoke:
                connection.AllowControl(false);
                break;
            case End::Stall:
                m_clock.AdvanceMicros(RelayConnection::InputWindowMicros + 1);
                // The late event is itself the release of the held key. It must not be injected on
                // top of the automatic one, so "key up 74/0" is still expected just once.
                ASSERT_TRUE(m_relay.Send(P::MsgInputEvent, RelaySimulator::InputPayload(P::KeyUp, 0, 0, 0, 0, 74, 0)));
                ASSERT_TRUE(m_relay.Sync());
                break;
            case End::StallUntilNextImage: {
                m_clock.AdvanceMicros(RelayConnection::InputWindowMicros + 1);
                std::string error;
                // The new image opens the window again, but what was held during the stall still
                // has to be let go. The viewer stays ready from before, so the blob comes without
                // another MsgClientReady.
                ASSERT_TRUE(connection.SendImages({Image(0, 0, 20, 20)}, error)) << error;
                ASSERT_EQ(m_relay.ReadType(), P::MsgWindowsBlob);
                break;
            }
            case End::StallAlone: {
                // No input and no image follow: the stall alone lets go.
                m_clock.AdvanceMicros(RelayConnection::InputWindowMicros);
                // Exactly at the end of the window nothing may be released yet; the single
                // microsecond added below makes the difference.
                ASSERT_TRUE(m_relay.Sync());
                EXPECT_TRUE(injector.Take().empty()) << "released inside the input window";
                m_clock.AdvanceMicros(1);
                break;
            }
            case End::Drop: {
                // The receive thread releases before it reports the link gone.
                m_relay.CloseOrderly();
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                while (connection.IsConnected() && std::chrono::steady_clock::now() < deadline)
                    std::this_thread::yield();
                ASSERT_FALSE(connection.IsConnected());
                break;
            }
            }
            // Collected with a wait, because after a stall with nothing following the release does
            // not come from a call made by this thread.
            EXPECT_EQ(TakeWhenDone(injector, released.size()), released);
            // Ending the connection is one more reason to release, so this shows that nothing was
            // still noted as held.
            connection.Disconnect();
            EXPECT_TRUE(injector.Take().empty()) << "released once";
        }
    }

    // A button pressed inside and let go outside the image is released.
    RecordingInjector injector;
    RelayConnection connection(Endpoint(), m_clock, &injector, nullptr);
    Connect(connection);
    connection.AllowControl(true);
    Stream(connection, Image(0, 0, 20, 20));
    ASSERT_TRUE(m_relay.Send(P::MsgInputEvent, RelaySimulator::InputPayload(P::ButtonDown, 1, 5, 5)));
    // With an image 20 wide, x 30 is outside: the button goes up without a move. The repeated
    // event after it does nothing, because the button is no longer held.
    ASSERT_TRUE(m_relay.Send(P::MsgInputEvent, RelaySimulator::InputPayload(P::ButtonUp, 1, 30, 5)));
    ASSERT_TRUE(m_relay.Send(P::MsgInputEvent, RelaySimulator::InputPayload(P::ButtonUp, 1, 30, 5)));
    ASSERT_TRUE(m_relay.Sync());
    EXPECT_EQ(injector.Take(), (std::vector<std::string>{"move 5,5", "down 1", "up 1"}));
}

// Input is injected only while one of the program's own windows has the
// focus; losing it lets go of what the supporter holds, at once.
TEST_F(RelayConnectionTest, InputGoesOnlyToTheProgramsOwnWindows)
{
    RecordingInjector injector;
    // Atomic because the connection may ask for the focus on another thread while the test changes
    // it, and declared first so that it outlives the connection.
    std::atomic<bool> ours{true};
    RelayConnection connection(Endpoint(), m_clock, &injector, nullptr, [&ours] { return ours.load(); });
    Connect(connection);
    connection.AllowControl(true);
    Stream(connection, Image(0, 0, 20, 20));
    // Syncs after each event, so the calls can be taken as soon as this returns.
    auto send = [&](const std::vector<uint8_t>& payload) {
        ASSERT_TRUE(m_relay.Send(P::MsgInputEvent, payload));
        ASSERT_TRUE(m_relay.Sync());
    };
    send(RelaySimulator::InputPayload(P::KeyDown, 0, 0, 0, 0, 74, 0));
    send(RelaySimulator::InputPayload(P::ButtonDown, 1, 3, 4));
    EXPECT_EQ(injector.Take(), (std::vector<std::string>{"key down 74/0", "move 3,4", "down 1"}));

    ours = false;
    // The clock has stood still since the focus went away, so it is this event, not the timed
    // look, that makes the connection notice.
    send(RelaySimulator::InputPayload(P::KeyDown, 0, 0, 0, 0, 75, 0));
    EXPECT_EQ(injector.Take(), (std::vector<std::string>{"key up 74/0", "up 1"})) << "held input let go, no new key";
    send(RelaySimulator::InputPayload(P::MouseMove, 0, 5, 5));
    send(RelaySimulator::InputPayload(P::ButtonDown, 2, 5, 5));
    EXPECT_TRUE(injector.Take().empty()) << "input while another program has the focus";

    ours = true;
    // Input works again as soon as the focus is back, with no new consent and no new image.
    send(RelaySimulator::InputPayload(P::MouseMove, 0, 6, 7));
    EXPECT_EQ(injector.Take(), std::vector<std::string>{"move 6,7"});

    // A key held when the focus leaves is let go on the watch's clock, with
    // no further event from the supporter and long before a stall.
    send(RelaySimulator::InputPayload(P::KeyDown, 0, 0, 0, 0, 76, 0));
    EXPECT_EQ(injector.Take(), std::vector<std::string>{"key down 76/0"});
    ours = false;
    // The latest time at which the next look at the focus may be due. The loop waits until
    // something sleeps on the clock for that time or earlier. Advancing sooner could be too early:
    // at time T with a poll of P the clock would stand at T+P, the watch would then set itself for
    // T+2P, and nothing would ever take the clock there.
    const int64_t look = m_clock.NowMicros() + RelayConnection::FocusPollMicros;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (m_clock.EarliestDeadline() > look && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_LE(m_clock.EarliestDeadline(), look) << "the watch looks at the focus while a key is held";
    // The focus is already gone, but without an event it is noticed only once the clock reaches
    // the next look.
    EXPECT_TRUE(injector.Take().empty());
    m_clock.AdvanceMicros(RelayConnection::FocusPollMicros);
    EXPECT_EQ(TakeWhenDone(injector, 1), std::vector<std::string>{"key up 76/0"});
}

TEST_F(RelayConnectionTest, ControlIsOffUntilTheOperatorAllowsIt)
{
    RecordingInjector injector;
    RelayConnection connection(Endpoint(), m_clock, &injector, nullptr);
    EXPECT_FALSE(connection.ControlAllowed());
    Connect(connection);
    Stream(connection, Image(0, 0, 10, 10));
    // The image is there and 1,1 lies inside its 10 by 10 pixels, so only the missing consent can
    // hold this back.
    ASSERT_TRUE(m_relay.Send(P::MsgInputEvent, RelaySimulator::InputPayload(P::ButtonDown, 1, 1, 1)));
    ASSERT_TRUE(m_relay.Sync());
    EXPECT_TRUE(injector.Take().empty());
}

TEST_F(RelayConnectionTest, FilesFromTheViewerAreCheckedAndNamesCleaned)
{
    RecordingFiles files;
    // No injector is given: files do not depend on remote input being possible.
    RelayConnection connection(Endpoint(), m_clock, nullptr, &files);
    Connect(connection);

    const std::vector<uint8_t> data{'G', '0', ' ', 'X', '1', '\n'};
    auto good = P::EncodeFile("jobs/part.nc", data);
    ASSERT_TRUE(good);
    auto wrongSize = *good; // announced size one more than the block unpacks to
    // Byte 0 is the low end of the announced size, so 6 bytes of data are announced as 7.
    wrongSize[0] = static_cast<uint8_t>(data.size() + 1);
    auto zeroSize = *good;
    zeroSize[0] = 0;
    auto truncated = *good;
    // The block loses its last byte while the announced lengths stay as they were.
    truncated.pop_back();
    // Byte 8 holds the name length and the name starts at byte 12. With the length at 2, a dot is
    // put in front of the "x" and the "x" is then overwritten by another, which leaves ".." as the
    // name and the block unchanged behind it.
    std::vector<uint8_t> dots = *P::EncodeFile("x", data);
    // Name length 2 in place of "x": the block now follows "..".
    dots[8] = 2;
    dots.insert(dots.begin() + 12, '.');
    dots[13] = '.';

    // Without the consent to remote control too: the operator decides on
    // each file where to save it.
    for (const auto& bad : {wrongSize, zeroSize, truncated, dots, std::vector<uint8_t>(11, 0)})
        ASSERT_TRUE(m_relay.Send(P::MsgFileToClient, bad));
    // Sent after the bad payloads on the same link, which shows that they are dropped without
    // ending the session and without taking up the handler. The last of them, 11 bytes, ends
    // before a name could even start.
    ASSERT_TRUE(m_relay.Send(P::MsgFileToClient, *good));
    ASSERT_TRUE(m_relay.Send(P::MsgFileRequest, {}));
    ASSERT_TRUE(m_relay.Sync());

    {
        std::lock_guard<std::mutex> lock(files.m_lock);
        ASSERT_EQ(files.files.size(), 1u);
        // The folder part of "jobs/part.nc" is gone by the time the handler sees the name.
        EXPECT_EQ(files.files[0].name, "part.nc");
        EXPECT_EQ(files.files[0].data, data);
        EXPECT_EQ(files.requests, 1);
    }

    // One file at a time with the handler: the next ones wait for it, in
    // order, as many as are kept; the rest is refused by name (a payload
    // without a name is dropped as before).
    std::vector<std::string> sent;
    // Sends one more than can wait, while part.nc is still with the handler. With a limit of 3,
    // next0 to next2 would wait and next3 would be refused as "next3.nc behind 3".
    for (size_t n = 0; n <= RelayConnection::MaxWaitingFiles; ++n) {
        sent.push_back("next" + std::to_string(n) + ".nc");
        ASSERT_TRUE(m_relay.Send(P::MsgFileToClient, *P::EncodeFile(sent.back(), {'M', '3', '0'})));
    }
    // Comes while the waiting room is full, but has no usable name, so it must not show up among
    // the refused ones.
    ASSERT_TRUE(m_relay.Send(P::MsgFileToClient, dots));
    ASSERT_TRUE(m_relay.Sync());
    EXPECT_EQ(files.Count(), 1u) << "a second file while the first is still with the handler";
    {
        std::lock_guard<std::mutex> lock(files.m_lock);
        EXPECT_EQ(files.refused,
                  std::vector<std::string>{sent.back() + " behind " + std::to_string(RelayConnection::MaxWaitingFiles)})
            << "the file beyond the waiting room is named to the handler";
    }
    // FileHandled ends the current file and returns the next one to the caller. Such a file does
    // not go through FileReceived as well, which is why Count below goes from 1 to 2 only with the
    // last file sent.
    for (size_t n = 0; n < RelayConnection::MaxWaitingFiles; ++n) {
        const std::optional<RelayProtocol::File> next = connection.FileHandled();
        ASSERT_TRUE(next);
        EXPECT_EQ(next->name, sent[n]);
    }
    // This call ends the last waiting file. Only after it is the handler free, so that a new file
    // goes straight through.
    EXPECT_FALSE(connection.FileHandled()) << "the file beyond the waiting room was kept";
    ASSERT_TRUE(m_relay.Send(P::MsgFileToClient, *good));
    ASSERT_TRUE(m_relay.Sync());
    EXPECT_EQ(files.Count(), 2u) << "once all are dealt with the next goes to the handler at once";
}

TEST_F(RelayConnectionTest, FilesToTheViewerGoOutWithTheirLastNameComponent)
{
    RelayConnection connection(Endpoint(), m_clock, nullptr, nullptr);
    Connect(connection);
    // A fixed seed gives the same bytes on each run. Just seven different values keep the data
    // compressible without making it uniform.
    std::vector<uint8_t> data(100000);
    std::mt19937 random(5);
    for (auto& b : data)
        b = static_cast<uint8_t>(random() % 7);
    std::string error;
    ASSERT_TRUE(connection.SendFile("/home/op/nc/part.nc", data, error)) << error;
    RelaySimulator::Frame frame;
    ASSERT_TRUE(m_relay.Read(frame));
    EXPECT_EQ(frame.header.type, P::MsgFileToViewer);
    const auto file = P::DecodeFile(frame.payload.data(), frame.payload.size());
    ASSERT_TRUE(file);
    EXPECT_EQ(file->name, "part.nc");
    EXPECT_EQ(file->data, data);

    // One byte over the limit is refused with a text for the user; empty data is refused too, just
    // as a size of zero is on the way in.
    EXPECT_FALSE(connection.SendFile("big", std::vector<uint8_t>(P::MaxFileSize + 1), error));
    EXPECT_EQ(error, "file too large (max 50 MB)");
    EXPECT_FALSE(connection.SendFile("empty", {}, error));
}

TEST_F(RelayConnectionTest, AnOrderlyCloseByTheRelayEndsTheConnection)
{
    RelayConnection connection(Endpoint(), m_clock, nullptr, nullptr);
    Connect(connection);
    // No viewer is ever announced, so this batch can only return once the connection ends. Whether
    // it starts waiting before or after the close, the answer is false.
    auto sent = std::async(std::launch::async, [&] {
        std::string error;
        return connection.SendImages({Image(0, 0, 2, 2)}, error);
    });
    m_relay.CloseOrderly();
    // The waiting batch learns of the end; nothing keeps reading the dead socket.
    EXPECT_FALSE(sent.get());
    EXPECT_FALSE(connection.IsConnected());
    std::string error;
    // A later batch has to fail as well, rather than wait for a viewer who cannot come.
    EXPECT_FALSE(connection.SendImages({Image(0, 0, 2, 2)}, error));
}

TEST_F(RelayConnectionTest, AbortEndsABlockedSendAtOnce)
{
    RelaySimulator slow;
    ASSERT_TRUE(slow.Start(s_certs->Cert("good"), s_certs->Key("good"), 4096));
    RelayConnection connection({"localhost", slow.Port(), s_certs->Ca(), "t", ""}, m_clock, nullptr, nullptr);
    // Done by hand because Connect works on m_relay only.
    auto accepted = std::async(std::launch::async, [&] { return slow.Accept(); });
    std::string error;
    ASSERT_TRUE(connection.ConnectAndHello(error)) << error;
    ASSERT_TRUE(accepted.get());
    ASSERT_TRUE(slow.ReadType() == P::MsgHello);
    // Announced before the send, so that the send blocks while writing and not while waiting for a
    // viewer.
    ASSERT_TRUE(slow.Send(P::MsgViewerReady));
    // 32 MiB that the viewer never reads: the send blocks on full buffers.
    RelayImage big{0, 0, 1, 1, std::vector<uint8_t>(32 << 20, 0x5a)};
    auto sent = std::async(std::launch::async, [&] {
        std::string e;
        return connection.SendImages({big}, e);
    });
    ASSERT_EQ(slow.ReadType(), P::MsgClientReady);
    // Its header arrived, so the send is under way; the rest cannot fit the buffers.
    RelayProtocol::Header header;
    // Takes the header alone and leaves the body unread, which keeps the sender blocked.
    ASSERT_TRUE(slow.ReadHeader(header));
    ASSERT_EQ(header.type, P::MsgWindowsBlob);
    connection.Abort();
    // Ended by the abort, long before the send's own time-out could end it.
    ASSERT_EQ(sent.wait_for(std::chrono::milliseconds(RelayConnection::SendTimeoutMs / 2)), std::future_status::ready)
        << "the send still waits";
    EXPECT_FALSE(sent.get());
    // Comes after the sender has returned, so no send is still under way when the connection is
    // closed.
    connection.Disconnect();
    EXPECT_FALSE(connection.IsConnected());
}

} // namespace

TEST_F(RelayConnectionTest, AFrameLongerThanItsTypeCanBeEndsTheSessionWithoutWaitingForIt)
{
    struct Case {
        uint16_t type;
        uint32_t length;
    };
    // The file case announces exactly MaxPayload, so a single limit for all frames that allows
    // that much would let it through; the length has to be checked against the type.
    for (const Case c : {Case{P::MsgPing, 60u * 1024 * 1024}, Case{P::MsgInputEvent, 1u << 20},
                         Case{P::MsgFileToClient, P::MaxPayload}}) {
        SCOPED_TRACE(c.type);
        RelayConnection connection(Endpoint(), m_clock, nullptr, nullptr);
        Connect(connection);
        // Only the header: a receiver that takes the length at its word waits for the body.
        const auto head = P::EncodeHeader(c.type, c.length, 1, 0);
        ASSERT_TRUE(m_relay.WriteAll(head.data(), head.size()));
        // No viewer is announced, so this returns only when the session ends, which makes it the
        // signal the test waits for.
        auto sent = std::async(std::launch::async, [&] {
            std::string error;
            return connection.SendImages({Image(0, 0, 2, 2)}, error);
        });
        // The bound only ends a broken run (Abort frees the waiting send then).
        const bool ended = sent.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
        // Without the abort a broken run would hang at get below, since the batch would go on
        // waiting.
        if (!ended)
            connection.Abort();
        EXPECT_TRUE(ended) << "still waiting for the body";
        EXPECT_FALSE(sent.get());
        EXPECT_FALSE(connection.IsConnected());
    }
}
