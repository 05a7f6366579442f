#include "support/HttpsClient.h"

#include "HttpsTestServer.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <string>

namespace {

class HttpsClientTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_certs = new Certificates;
        if (!s_certs->Make()) {
            delete s_certs;
            s_certs = nullptr;
        }
    }
    static void TearDownTestSuite()
    {
        delete s_certs;
        s_certs = nullptr;
    }
    void SetUp() override
    {
        ASSERT_NE(s_certs, nullptr) << "openssl could not make the test certificates";
        ASSERT_TRUE(m_server.Start("json_server.py", {s_certs->Cert("good"), s_certs->Key("good")}));
    }
    HttpsClient::Settings Settings(const std::string& host, int port, const std::string& base = "/api/")
    {
        HttpsClient::Settings s;
        s.baseUrl = "  https://" + host + ":" + std::to_string(port) + base + " ";
        s.caFile = s_certs->Ca();
        s.timeoutMs = 10000;
        return s;
    }

    static Certificates* s_certs;
    TestHttpsServer m_server;
};
Certificates* HttpsClientTest::s_certs = nullptr;

TEST_F(HttpsClientTest, PostsTheBodyWithSessionHeadersBelowTheBasePath)
{
    const auto reply = HttpsClient::PostJson(Settings("127.0.0.1", m_server.Port()), "/session/open",
                                             R"({"a":"\u00e4"})", "s-1", "t-2");
    ASSERT_TRUE(reply.ok) << reply.error;
    EXPECT_EQ(reply.status, 200);
    const auto echo = nlohmann::json::parse(reply.body);
    EXPECT_EQ(echo["path"], "/api/session/open");
    EXPECT_EQ(echo["body"], R"({"a":"\u00e4"})");
    EXPECT_EQ(echo["type"], "application/json");
    EXPECT_EQ(echo["session"], "s-1");
    EXPECT_EQ(echo["token"], "t-2");

    const auto noHeaders = HttpsClient::PostJson(Settings("127.0.0.1", m_server.Port(), ""), "/x", "{}", "s-1", "");
    ASSERT_TRUE(noHeaders.ok) << noHeaders.error;
    const auto echo2 = nlohmann::json::parse(noHeaders.body);
    EXPECT_EQ(echo2["path"], "/x");
    EXPECT_EQ(echo2["session"], "") << "one header alone is never sent";
    EXPECT_EQ(echo2["token"], "");
}

TEST_F(HttpsClientTest, StatusAndLongBodiesComeBackWhole)
{
    const auto fail = HttpsClient::PostJson(Settings("127.0.0.1", m_server.Port()), "/fail", "{}", "", "");
    ASSERT_TRUE(fail.ok) << fail.error;
    EXPECT_EQ(fail.status, 500);
    EXPECT_EQ(fail.body, "boom");
    const auto big = HttpsClient::PostJson(Settings("127.0.0.1", m_server.Port()), "/big", "{}", "", "");
    ASSERT_TRUE(big.ok) << big.error;
    std::string expected;
    for (int i = 0; i < 3000; ++i)
        expected += "\u00e4\u20ac";
    EXPECT_EQ(big.body, expected);
}

TEST_F(HttpsClientTest, UntrustedOrWrongHostCertificatesAndPlainHttpAreRefused)
{
    HttpsClient::Settings untrusted = Settings("127.0.0.1", m_server.Port());
    untrusted.caFile = s_certs->Cert("wrong"); // not the authority
    auto reply = HttpsClient::PostJson(untrusted, "/echo", "{}", "", "");
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.error.rfind("curl_easy_perform (CURLE=", 0), 0u) << reply.error;

    TestHttpsServer wrong;
    ASSERT_TRUE(wrong.Start("json_server.py", {s_certs->Cert("wrong"), s_certs->Key("wrong")}));
    reply = HttpsClient::PostJson(Settings("127.0.0.1", wrong.Port()), "/echo", "{}", "", "");
    EXPECT_FALSE(reply.ok) << "certificate for another host";

    HttpsClient::Settings plain = Settings("127.0.0.1", m_server.Port());
    plain.baseUrl = "http://127.0.0.1:" + std::to_string(m_server.Port());
    reply = HttpsClient::PostJson(plain, "/echo", "{}", "", "");
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.error, "BaseUrl must start with https://");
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
