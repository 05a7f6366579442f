/*
 * Drives a real RemoteSupportController and RemoteSupportSession against the scripted HTTPS
 * server, with a fake stream and a hand-run queue in place of the GUI thread. A request's result
 * takes effect only when the test runs the posted call, so the state can be checked both before
 * and after it. What the stream was told ends up in StreamLog, and what the server was asked is
 * read back from its record file. Serve has to come before Settings, because the port is known
 * only once the server runs.
 */
#include "support/RemoteSupportController.h"

#include "HttpsTestServer.h"

#include <gtest/gtest.h>

namespace {

using json = nlohmann::json;
using State = RemoteSupportController::State;

// The GUI thread's queue: the test runs the posted calls itself.
class GuiQueue {
public:
    // The lock allows the call to come from another thread than the one in RunNext.
    void Post(std::function<void()> call)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_calls.push_back(std::move(call));
        m_signal.notify_all();
    }
    // Waits for the next posted call and runs it.
    void RunNext()
    {
        std::function<void()> call;
        {
            std::unique_lock<std::mutex> lock(m_lock);
            // The predicate also catches a call posted before the wait began. There is no timeout,
            // so a call that is not posted leaves the test waiting here.
            m_signal.wait(lock, [this] { return !m_calls.empty(); });
            call = std::move(m_calls.front());
            m_calls.pop_front();
        }
        // Run after the lock is released: a call that posts again would otherwise lock m_lock a
        // second time on this thread.
        call();
    }
    // Does not wait, so a test can ask whether anything was left behind.
    size_t Pending()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_calls.size();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_signal;
    std::deque<std::function<void()>> m_calls;
};

// Belongs to the fixture rather than to the stream, so the calls can still be read after the
// controller has dropped its stream.
struct StreamLog {
    std::vector<std::string> calls;
    std::string token, machineId;
};

class FakeStream : public RemoteStream {
public:
    explicit FakeStream(StreamLog& log) : m_log(log) {}
    // Only the width is logged, so a frame three pixels wide reads "frame 3".
    void Submit(CaptureFrame frame) override { m_log.calls.push_back("frame " + std::to_string(frame.width)); }
    void AllowControl(bool allowed) override { m_log.calls.push_back(allowed ? "control on" : "control off"); }
    void Stop() override { m_log.calls.push_back("stop"); }

private:
    StreamLog& m_log;
};

class RemoteSupportControllerTest : public HttpsServerTest {
protected:
    // Hides the base method of the same name and turns its result into a test failure.
    void Serve(const json& script) { ASSERT_TRUE(HttpsServerTest::Serve(m_server, script)); }
    HttpsClient::Settings Settings() const
    {
        HttpsClient::Settings s;
        s.baseUrl = "https://127.0.0.1:" + std::to_string(m_server.Port()) + "/rs";
        s.caFile = s_certs->Ca();
        return s;
    }
    // The callbacks capture the fixture, which outlives the controller because the tests hold it
    // in a local variable. The pointer lets a test choose the moment the controller is destroyed.
    std::unique_ptr<RemoteSupportController> Make(RemoteSupportSession& session)
    {
        return std::make_unique<RemoteSupportController>(
            session,
            [this](const RemoteSupportSessionInfo& info) {
                m_streams.token = info.session_token;
                m_streams.machineId = info.session_id;
                m_streams.calls.push_back("open");
                return std::make_unique<FakeStream>(m_streams);
            },
            [this](std::function<void()> call) { m_gui.Post(std::move(call)); }, [this] { ++m_changes; });
    }
    // The order is that of the lines in the server's record.
    std::vector<std::string> Paths() const
    {
        std::vector<std::string> paths;
        for (const json& r : Requests())
            paths.push_back(r["path"]);
        return paths;
    }
    // One scripted answer: the HTTP status, then the body as text.
    static json Opened()
    {
        return {200, R"({"session_id":"S1","session_token":"T1","expires_at_utc":"2026-12-13T05:00:00Z"})"};
    }

    TestHttpsServer m_server;
    GuiQueue m_gui;
    StreamLog m_streams;
    int m_changes = 0;
};

// The first poll finds no command and the second gets the 410, which has to end the session
// without any call to End.
TEST_F(RemoteSupportControllerTest, StartShowsThePinAndA410StopsTheStream)
{
    Serve({{"/rs/api/client/session_open.php", {Opened()}},
           {"/rs/api/client/poll.php", {{200, R"({"has_command":false})"}, {410, "gone"}}},
           {"/rs/api/client/close.php", {{200, ""}}}});
    RemoteSupportSession session(Settings(), nullptr);
    auto controller = Make(session);
    controller->Start();
    EXPECT_EQ(controller->GetState(), State::Starting);
    controller->Start(); // a second press while the open runs does nothing
    m_gui.RunNext();
    ASSERT_EQ(controller->GetState(), State::Running) << controller->Messages();
    EXPECT_EQ(controller->Pin().size(), 8u);
    EXPECT_EQ(controller->ExpiresAt(), "2026-12-13T05:00:00Z");
    EXPECT_TRUE(controller->IsStreaming());
    EXPECT_EQ(m_streams.token, "T1");
    EXPECT_EQ(m_streams.machineId, "S1");

    // Nine bytes are 3 x 1 pixels of three bytes each.
    controller->SubmitFrame(CaptureFrame{0, 0, 3, 1, std::vector<uint8_t>(9)});
    controller->Poll();
    controller->Poll(); // one poll at a time
    m_gui.RunNext();
    EXPECT_EQ(controller->GetState(), State::Running);
    controller->Poll();
    m_gui.RunNext();
    EXPECT_EQ(controller->GetState(), State::Idle);
    EXPECT_FALSE(controller->IsStreaming());
    EXPECT_TRUE(controller->Pin().empty());
    EXPECT_EQ(controller->Messages(), "The session has been ended by the server.");
    // The first "control off" follows the opening because consent was not given; the second comes
    // just before the stop.
    EXPECT_EQ(m_streams.calls, (std::vector<std::string>{"open", "control off", "frame 3", "control off", "stop"}));

    // The session is over, so this frame has no stream to go to, and destroying the controller
    // must neither post a call nor send a second close.
    controller->SubmitFrame(CaptureFrame{0, 0, 3, 1, std::vector<uint8_t>(9)});
    controller.reset();
    EXPECT_EQ(m_gui.Pending(), 0u);
    // open, two polls and the one close of the 410 (the session client's own).
    EXPECT_EQ(Paths(), (std::vector<std::string>{"/rs/api/client/session_open.php", "/rs/api/client/poll.php",
                                                 "/rs/api/client/poll.php", "/rs/api/client/close.php"}));
}

// Ends one session with End and the next by destroying the controller; both must send a close.
TEST_F(RemoteSupportControllerTest, EndingAndClosingEndTheSession)
{
    Serve({{"/rs/api/client/session_open.php", {Opened()}}, {"/rs/api/client/close.php", {{200, ""}}}});
    RemoteSupportSession session(Settings(), nullptr);
    {
        auto controller = Make(session);
        // Consent given before the start is passed on once the stream opens, hence "control on"
        // right after "open".
        controller->AllowControl(true);
        controller->Start();
        m_gui.RunNext();
        ASSERT_TRUE(controller->IsStreaming());
        controller->End();
        EXPECT_FALSE(controller->IsStreaming()) << "the stream stops at once, before the server answers";
        EXPECT_EQ(controller->GetState(), State::Ending);
        m_gui.RunNext();
        EXPECT_EQ(controller->GetState(), State::Idle);
        EXPECT_FALSE(controller->ControlAllowed()) << "consent is asked again for the next session";

        controller->Start();
        m_gui.RunNext();
        ASSERT_EQ(controller->GetState(), State::Running);
        // The dialog closes with the session running: the close request still goes out.
    }
    // The session is declared outside the block so that it can be asked after the controller is
    // gone. No queued call is run in between, so the close must be finished when the destructor
    // returns.
    EXPECT_FALSE(session.IsRunning());
    EXPECT_EQ(Paths(), (std::vector<std::string>{"/rs/api/client/session_open.php", "/rs/api/client/close.php",
                                                 "/rs/api/client/session_open.php", "/rs/api/client/close.php"}));
    // The second session opens with "control off" since End withdrew the consent.
    EXPECT_EQ(m_streams.calls, (std::vector<std::string>{"open", "control on", "control off", "stop", "open",
                                                         "control off", "control off", "stop"}));
}

TEST_F(RemoteSupportControllerTest, FailuresAreShownAndLeaveItIdle)
{
    Serve({{"/rs/api/client/session_open.php", {{500, "broken"}, Opened()}},
           {"/rs/api/client/extend.php", {{403, "denied"}}},
           {"/rs/api/client/poll.php", {{500, "x"}}},
           {"/rs/api/client/close.php", {{200, ""}}}});
    RemoteSupportSession session(Settings(), nullptr);
    auto controller = Make(session);
    controller->Start();
    m_gui.RunNext();
    EXPECT_EQ(controller->GetState(), State::Idle);
    // rfind with position 0 gives 0 only when the text begins with the prefix, so the server's
    // part of the message stays free.
    EXPECT_EQ(controller->Messages().rfind("Remote start failed: ", 0), 0u) << controller->Messages();
    EXPECT_FALSE(controller->IsStreaming());

    controller->Start();
    m_gui.RunNext();
    ASSERT_EQ(controller->GetState(), State::Running);
    // A start that succeeds clears the message of the failed one.
    EXPECT_TRUE(controller->Messages().empty());
    controller->Extend();
    m_gui.RunNext();
    controller->Poll();
    m_gui.RunNext();
    // Unlike a 410, a refused extend and a failed poll leave the session running.
    EXPECT_EQ(controller->GetState(), State::Running);
    // Both messages must be there together: the poll's error does not replace the one from the
    // extend.
    EXPECT_NE(controller->Messages().find("Extend failed: "), std::string::npos);
    EXPECT_NE(controller->Messages().find("Poll error: "), std::string::npos);
    EXPECT_GT(m_changes, 4);
}

} // namespace
