/*
 * Checks HttpsClient against a local HTTPS server with canned replies, and its base URL parser
 * against a table. The fixture first lets its base class prepare the certificates, then starts the
 * server that its tests share the setup of. Each test posts through PostJson and judges the reply,
 * and some also read back through Requests() what reached the server. The parser test needs
 * neither server nor fixture.
 */
#include "support/HttpsClient.h"

#include "HttpsTestServer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class HttpsClientTest : public HttpsServerTest {
protected:
    void SetUp() override
    {
        HttpsServerTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // check the server would be started on a half-prepared fixture.
        if (HasFatalFailure())
            return;
        std::string big;
        // Each round adds two characters that take 2 and 3 bytes in UTF-8, so the body is 15000
        // bytes long and multi-byte throughout.
        for (int i = 0; i < 3000; ++i)
            big += "\u00e4\u20ac";
        m_big = big;
        ASSERT_TRUE(Serve(m_server, {{"/api/session/open", {{200, "{}"}}},
                                     {"/x", {{200, "{}"}}},
                                     {"/api/fail", {{500, "boom"}}},
                                     {"/api/big", {{200, big}}}}));
    }
    HttpsClient::Settings Settings(int port, const std::string& base = "/api/")
    {
        HttpsClient::Settings s;
        // The blanks at both ends are deliberate input: every request built from these settings
        // also depends on the client trimming its base URL.
        s.baseUrl = "  https://127.0.0.1:" + std::to_string(port) + base + " ";
        s.caFile = s_certs->Ca();
        s.timeoutMs = 10000;
        return s;
    }

    TestHttpsServer m_server;
    std::string m_big;
};

TEST_F(HttpsClientTest, PostsTheBodyWithSessionHeadersBelowTheBasePath)
{
    const auto reply =
        HttpsClient::PostJson(Settings(m_server.Port()), "/session/open", R"({"a":"\u00e4"})", "s-1", "t-2");
    ASSERT_TRUE(reply.ok) << reply.error;
    EXPECT_EQ(reply.status, 200);
    // With an empty base path the request goes to the server's root. The empty token must hold
    // back the session header as well.
    const auto noHeaders = HttpsClient::PostJson(Settings(m_server.Port(), ""), "/x", "{}", "s-1", "");
    ASSERT_TRUE(noHeaders.ok) << noHeaders.error;

    const auto requests = Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0]["path"], "/api/session/open");
    EXPECT_EQ(requests[0]["body"], R"({"a":"\u00e4"})");
    EXPECT_EQ(requests[0]["type"], "application/json");
    EXPECT_EQ(requests[0]["session"], "s-1");
    EXPECT_EQ(requests[0]["token"], "t-2");
    EXPECT_EQ(requests[1]["path"], "/x");
    EXPECT_TRUE(requests[1]["session"].is_null()) << "one header alone is never sent";
    EXPECT_TRUE(requests[1]["token"].is_null());
}

TEST_F(HttpsClientTest, StatusAndLongBodiesComeBackWhole)
{
    const auto fail = HttpsClient::PostJson(Settings(m_server.Port()), "/fail", "{}", "", "");
    // ok means that the HTTP exchange completed, not that it succeeded: a 500 still arrives with
    // ok set, and its status and body are readable.
    ASSERT_TRUE(fail.ok) << fail.error;
    EXPECT_EQ(fail.status, 500);
    EXPECT_EQ(fail.body, "boom");
    const auto big = HttpsClient::PostJson(Settings(m_server.Port()), "/big", "{}", "", "");
    ASSERT_TRUE(big.ok) << big.error;
    EXPECT_EQ(big.body, m_big);
}

TEST_F(HttpsClientTest, UntrustedOrWrongHostCertificatesAndPlainHttpAreRefused)
{
    HttpsClient::Settings untrusted = Settings(m_server.Port());
    // Trusting a certificate that did not sign the server's makes verification fail, so the error
    // must come from the transfer itself; rfind at position 0 tests for that prefix.
    untrusted.caFile = s_certs->Cert("wrong"); // not the authority
    auto reply = HttpsClient::PostJson(untrusted, "/fail", "{}", "", "");
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.error.rfind("curl_easy_perform (CURLE=", 0), 0u) << reply.error;

    TestHttpsServer wrong;
    // Here the authority is the right one and only the host name in the certificate differs, so
    // this covers the host check on its own.
    ASSERT_TRUE(Serve(wrong, {{"/api/fail", {{500, "boom"}}}}, "wrong"));
    reply = HttpsClient::PostJson(Settings(wrong.Port()), "/fail", "{}", "", "");
    EXPECT_FALSE(reply.ok) << "certificate for another host";

    HttpsClient::Settings plain = Settings(m_server.Port());
    // The port is a live one, so the refusal has to come from the scheme check and not from a
    // failed connection.
    plain.baseUrl = "http://127.0.0.1:" + std::to_string(m_server.Port());
    reply = HttpsClient::PostJson(plain, "/fail", "{}", "", "");
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.error, "BaseUrl must start with https://");
    EXPECT_TRUE(Requests().empty()) << "nothing reached the server";
}

TEST(HttpsBaseUrl, ParseTable)
{
    struct Case {
        const char* text;
        bool ok;
        const char* host;
        int port;
        const char* path;
        const char* error;
    };
    // The rows fix the edges: a missing port becomes 443, 65535 is the highest accepted, and
    // digits followed by letters are refused. Just one trailing slash is removed, so "/a//"
    // becomes "/a/", and the scheme must be in lower case.
    const Case cases[] = {
        {" https://h.example:8443/api/ ", true, "h.example", 8443, "/api", ""},
        {"https://h.example", true, "h.example", 443, "", ""},
        {"https://h.example/a//", true, "h.example", 443, "/a/", ""},
        {"https://h:65535", true, "h", 65535, "", ""},
        {"https://h:", false, "", 0, "", "Invalid port in BaseUrl"},
        {"https://h:0", false, "", 0, "", "Invalid port in BaseUrl"},
        {"https://h:65536", false, "", 0, "", "Invalid port in BaseUrl"},
        {"https://h:80ab", false, "", 0, "", "Invalid port in BaseUrl"},
        {"HTTPS://h", false, "", 0, "", "BaseUrl must start with https://"},
        {"ftp://h", false, "", 0, "", "BaseUrl must start with https://"},
        {"http://h", false, "", 0, "", "BaseUrl must start with https://"},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto base = HttpsClient::ParseBaseUrl(c.text, error);
        EXPECT_EQ(base.has_value(), c.ok) << c.text;
        // Host, port and path are compared only for accepted rows, and the error text only for
        // refused ones, so the other columns of a row are fillers.
        if (base) {
            EXPECT_EQ(base->host, c.host) << c.text;
            EXPECT_EQ(base->port, c.port) << c.text;
            EXPECT_EQ(base->basePath, c.path) << c.text;
        } else {
            EXPECT_EQ(error, c.error) << c.text;
        }
    }
}

} // namespace
