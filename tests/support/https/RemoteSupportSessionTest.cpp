/*
 * Calls RemoteSupportSession directly and without a controller, so each request is finished when
 * the call returns. The scripted server gives its answers in order, and the tests then compare the
 * recorded requests with what should have been sent. Errors come back as text beside a false
 * result, and a refused call must leave the session state as it was. The last two tests need no
 * server and check the static helpers for secrets and poll replies.
 */
#include "support/RemoteSupportSession.h"

#include "HttpsTestServer.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

using json = nlohmann::json;

class RemoteSupportSessionTest : public HttpsServerTest {
protected:
    void Serve(const json& script) { ASSERT_TRUE(HttpsServerTest::Serve(m_server, script)); }
    HttpsClient::Settings Settings() const
    {
        HttpsClient::Settings s;
        // The base ends in a slash here, yet the recorded paths must hold a single one, as in
        // "/rs/api/client/poll.php".
        s.baseUrl = "https://127.0.0.1:" + std::to_string(m_server.Port()) + "/rs/";
        s.caFile = s_certs->Ca();
        s.timeoutMs = 10000;
        return s;
    }
    // Has no expires_at_utc, which makes that member optional: Start succeeds and leaves it empty.
    static json Opened() { return {200, R"({"session_id":"S1","session_token":"T1"})"}; }

    TestHttpsServer m_server;
};

TEST_F(RemoteSupportSessionTest, StartSendsTheFourMembersAndKeepsTheIssuedSession)
{
    Serve({{"/rs/api/client/session_open.php", {Opened()}}});
    // What the callback returns is sent as client_info.
    RemoteSupportSession client(Settings(), [] { return json{{"version", "V1"}}; });
    RemoteSupportSessionInfo info;
    std::string error;
    ASSERT_TRUE(client.Start(info, error)) << error;
    EXPECT_TRUE(client.IsRunning());
    EXPECT_EQ(info.session_id, "S1");
    EXPECT_EQ(info.expires_at_utc, "");
    EXPECT_TRUE(std::regex_match(info.support_code, std::regex("[0-9]{6}")));
    // The class leaves out I, O, 0 and 1, which are easily misread, so 32 characters remain.
    EXPECT_TRUE(std::regex_match(info.pin, std::regex("[A-HJ-NP-Z2-9]{8}")));
    EXPECT_TRUE(std::regex_match(info.pin_salt, std::regex("[0-9a-f]{32}")));
    // The salt goes in as its hex text, in front of the pin; the other order would give another
    // hash.
    EXPECT_EQ(info.pin_hash, RemoteSupportSession::Sha256Hex(info.pin_salt + info.pin));

    const auto requests = Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["path"], "/rs/api/client/session_open.php");
    EXPECT_TRUE(requests[0]["session"].is_null()) << "the open request carries no session header";
    // Compared as text, which works because nlohmann::json keeps object keys sorted: client_info,
    // pin_hash, pin_salt, support_code.
    EXPECT_EQ(requests[0]["body"].get<std::string>(), R"({"client_info":{"version":"V1"},"pin_hash":")" +
                                                          info.pin_hash + R"(","pin_salt":")" + info.pin_salt +
                                                          R"(","support_code":")" + info.support_code + R"("})");

    // A second start is refused and the running session S1 stays in place.
    EXPECT_FALSE(client.Start(info, error));
    EXPECT_EQ(error, "Remote support already running");
    EXPECT_EQ(client.GetSessionInfo().session_id, "S1");
}

// Covers an error named by the server, an HTTP failure, a missing member, a body that is no JSON
// and members of the wrong type.
TEST_F(RemoteSupportSessionTest, FailedOpensLeaveTheClientIdle)
{
    struct Case {
        json answer;
        std::string error;
    };
    // The error is only the start of the expected message, so the JSON library's own wording can
    // follow it.
    const Case cases[] = {
        {{200, R"({"error":"server busy"})"}, "server busy"},
        {{500, "oops"}, "HTTP 500: oops"},
        {{200, R"({"session_id":"S1"})"}, "session_open: missing session_id/session_token"},
        {{200, "not json"}, "JSON parse failed: "},
        {{200, R"({"session_id":5,"session_token":"T"})"}, "session_open: "},
        {{200, R"({"error":7})"}, "JSON parse failed: "},
    };
    json script;
    json answers = json::array();
    for (const Case& c : cases)
        answers.push_back(c.answer);
    Serve({{"/rs/api/client/session_open.php", answers}});
    // One client goes through all the cases, so each failure must also leave it able to start
    // again.
    RemoteSupportSession client(Settings(), nullptr);
    for (const Case& c : cases) {
        RemoteSupportSessionInfo info;
        std::string error;
        EXPECT_FALSE(client.Start(info, error));
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
        EXPECT_FALSE(client.IsRunning());
        EXPECT_FALSE(client.GetSessionInfo().IsActive());
    }
    // Without a callback client_info is sent as an empty object and not left out.
    EXPECT_EQ(json::parse(Requests()[0]["body"].get<std::string>())["client_info"], json::object());
}

// Each Poll after the start uses up the next scripted answer, so the order of the calls below must
// match the list.
TEST_F(RemoteSupportSessionTest, PollCommandsAndTheServersEnd)
{
    Serve({{"/rs/api/client/session_open.php", {Opened()}},
           {"/rs/api/client/poll.php",
            {{200, "{}"},
             {200, R"({"has_command":true,"command":{}})"},
             {200, R"({"has_command":true,"command":{"id":12345678901,"type":"restart","payload":[1]}})"},
             {200, R"({"has_command":true})"},
             {200, R"({"has_command":"yes"})"},
             {410, "gone"}}},
           {"/rs/api/client/close.php", {{200, ""}}}});
    RemoteSupportSession client(Settings(), nullptr);
    std::string error;
    // Starts as true, so the check after the first answered poll passes only if a Poll has cleared
    // it.
    bool has = true;
    RemoteSupportSession::RemoteCommand command;
    EXPECT_FALSE(client.Poll(has, command, error));
    EXPECT_EQ(error, "No active session");
    RemoteSupportSessionInfo info;
    ASSERT_TRUE(client.Start(info, error)) << error;

    // A reply without has_command counts as no command.
    ASSERT_TRUE(client.Poll(has, command, error)) << error;
    EXPECT_FALSE(has);
    ASSERT_TRUE(client.Poll(has, command, error)) << error;
    EXPECT_TRUE(has);
    // Members absent from the command get defaults: id 0 and an empty object as payload.
    EXPECT_EQ(command.id, 0);
    EXPECT_EQ(command.payload, json::object());
    ASSERT_TRUE(client.Poll(has, command, error)) << error;
    // The id is above 4294967295, so it would not survive a 32-bit integer.
    EXPECT_EQ(command.id, 12345678901);
    EXPECT_EQ(command.type, "restart");
    EXPECT_FALSE(client.Poll(has, command, error));
    EXPECT_EQ(error, "poll: missing command");
    // The flag was read before the missing command was noticed, so it stays true although the poll
    // failed.
    EXPECT_TRUE(has);
    EXPECT_FALSE(client.Poll(has, command, error)) << "a wrong type is reported, never fatal";
    // The 410 is a successful poll without a command, not an error; the session is closed on the
    // way.
    ASSERT_TRUE(client.Poll(has, command, error)) << error;
    EXPECT_FALSE(has);
    EXPECT_FALSE(client.IsRunning()) << "410 ends the session";
    client.Stop(); // idle: sends nothing

    const auto requests = Requests();
    // One open, six polls and one close. The poll before the start and the Stop at the end sent
    // nothing.
    ASSERT_EQ(requests.size(), 8u);
    EXPECT_EQ(requests[1]["session"], "S1");
    EXPECT_EQ(requests[1]["token"], "T1");
    EXPECT_EQ(requests[1]["body"], R"({"status":{}})");
    EXPECT_EQ(requests[7]["path"], "/rs/api/client/close.php");
    EXPECT_EQ(requests[7]["session"], "S1") << "the close still carries the session";
    EXPECT_EQ(requests[7]["body"], "{}");
}

TEST_F(RemoteSupportSessionTest, ExtendAndResults)
{
    // The 204 counts as success although its scripted body is no JSON; the 403 is reported with
    // its body.
    Serve({{"/rs/api/client/session_open.php", {Opened()}},
           {"/rs/api/client/extend.php", {{204, "not json"}, {403, "denied"}}},
           {"/rs/api/client/result.php", {{200, ""}}}});
    RemoteSupportSession client(Settings(), nullptr);
    std::string error;
    EXPECT_FALSE(client.Extend(error));
    EXPECT_EQ(error, "No active session");
    RemoteSupportSessionInfo info;
    ASSERT_TRUE(client.Start(info, error)) << error;
    EXPECT_TRUE(client.Extend(error)) << error;
    EXPECT_FALSE(client.Extend(error));
    EXPECT_EQ(error, "HTTP 403: denied");
    EXPECT_TRUE(client.SendResult(9, {true, json{{"k", "\u00e4"}}}, error)) << error;
    const auto requests = Requests();
    // The umlaut goes out as UTF-8 and not as an escape, and the keys are in sorted order.
    EXPECT_EQ(requests.back()["body"], "{\"command_id\":9,\"ok\":true,\"result\":{\"k\":\"\u00e4\"}}");
}

TEST(RemoteSupportSecrets, PinsUseTheAlphabetAndHashesMatchSha256)
{
    // A pin drawn from all 36 letters and digits would miss these four with a chance of (32/36)^8,
    // about 39 percent, so 200 pins in a row leave no room for luck.
    for (int i = 0; i < 200; ++i) {
        const std::string pin = RemoteSupportSession::MakePin(8);
        EXPECT_EQ(pin.find_first_of("IO01"), std::string::npos) << pin;
        EXPECT_EQ(RemoteSupportSession::MakeSupportCode().size(), 6u);
    }
    // The published SHA-256 test value for "abc".
    EXPECT_EQ(RemoteSupportSession::Sha256Hex("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// Feeds parsed replies straight to ReadPollReply. A whole number written as 12.0 is taken as 12,
// while 1e300 and -1e19 lie outside the int64_t range of about 9.22e18 either way.
TEST(RemoteSupportReplies, PollRepliesTakeOnlyWhatFitsTheirTypes)
{
    struct Case {
        const char* body;
        bool ok;
        bool hasCommand;
        int64_t id;
    } cases[] = {
        {R"({"has_command":false})", true, false, 0},
        {R"({"has_command":true,"command":{"id":7,"type":"ping"}})", true, true, 7},
        {R"({"has_command":true,"command":{"id":12.0,"type":"ping"}})", true, true, 12},
        // No integer holds these ids: refused instead of converted.
        {R"({"has_command":true,"command":{"id":1e300}})", false, true, 0},
        {R"({"has_command":true,"command":{"id":-1e19}})", false, true, 0},
        {R"({"has_command":true,"command":{"id":"7"}})", false, false, 0},
        {R"({"has_command":true,"command":[1]})", false, true, 0},
        {R"({"has_command":true})", false, true, 0},
        {R"({"has_command":"yes"})", false, false, 0},
    };
    for (const Case& c : cases) {
        bool hasCommand = false;
        RemoteSupportSession::RemoteCommand command;
        std::string error;
        const bool ok = RemoteSupportSession::ReadPollReply(nlohmann::json::parse(c.body), hasCommand, command, error);
        EXPECT_EQ(ok, c.ok) << c.body;
        // An error text is set exactly when the reply is refused.
        EXPECT_EQ(ok, error.empty()) << c.body;
        // For a refused reply only the verdict and the error count, so the flag and the id are not
        // compared.
        if (ok) {
            EXPECT_EQ(hasCommand, c.hasCommand) << c.body;
            EXPECT_EQ(command.id, c.id) << c.body;
        }
    }
}

} // namespace
