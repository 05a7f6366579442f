#pragma once

#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

inline bool Sh(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// A certificate authority and two server certificates, one for 127.0.0.1 and localhost, one for another host.
class Certificates {
public:
    bool Make()
    {
        if (!m_dir.Create("dz_https_"))
            return false;
        const std::string d = m_dir.Path();
        return Sh("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=TestCA -keyout " + d + "/ca.key -out " +
                  d + "/ca.pem") &&
               Server("good", "DNS:localhost,IP:127.0.0.1") && Server("wrong", "DNS:wrong.example");
    }
    // Made once for a suite; null when openssl could not make them.
    static Certificates* MakeOrNull()
    {
        auto* certs = new Certificates;
        if (certs->Make())
            return certs;
        delete certs;
        return nullptr;
    }
    std::string Ca() const { return m_dir.Path() + "/ca.pem"; }
    std::string Cert(const std::string& name) const { return m_dir.Path() + "/" + name + ".pem"; }
    std::string Key(const std::string& name) const { return m_dir.Path() + "/" + name + ".key"; }

private:
    bool Server(const std::string& name, const std::string& san)
    {
        const std::string d = m_dir.Path();
        const std::string ext = d + "/" + name + ".ext";
        std::ofstream(ext) << "subjectAltName=" << san << "\n";
        return Sh("openssl req -newkey rsa:2048 -nodes -subj /CN=" + name + " -keyout " + Key(name) + " -out " + d +
                  "/" + name + ".csr") &&
               Sh("openssl x509 -req -in " + d + "/" + name + ".csr -CA " + Ca() + " -CAkey " + d +
                  "/ca.key -CAcreateserial -days 2 -extfile " + ext + " -out " + Cert(name));
    }
    TempFolder m_dir;
};

// The server script on an ephemeral loopback port; stopped with the object.
class TestHttpsServer {
public:
    // script: a file of the test's data folder, or an absolute path; its first output line is the port.
    bool Start(const std::string& script, const std::vector<std::string>& args)
    {
        const std::string path = script.starts_with('/') ? script : std::string(DZ_TEST_DATA_DIR) + "/" + script;
        std::vector<char*> argv{const_cast<char*>("python3"), const_cast<char*>(path.c_str())};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        int out[2];
        if (::pipe(out) != 0)
            return false;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(out[1], 1);
            ::close(out[0]);
            ::execvp("python3", argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        FILE* f = ::fdopen(out[0], "r");
        if (!f)
            return false;
        m_port = 0;
        if (std::fscanf(f, "%d", &m_port) != 1)
            m_port = 0;
        std::fclose(f);
        return m_port > 0;
    }
    ~TestHttpsServer()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            int status;
            ::waitpid(m_pid, &status, 0);
        }
    }
    int Port() const { return m_port; }

private:
    pid_t m_pid = -1;
    int m_port = 0;
};

// Test-made certificates shared by the cases of one suite, added to any fixture.
template <class Fixture> class WithCertificates : public Fixture {
protected:
    static void SetUpTestSuite() { s_certs = Certificates::MakeOrNull(); }
    static void TearDownTestSuite()
    {
        delete s_certs;
        s_certs = nullptr;
    }

    static inline Certificates* s_certs = nullptr;
};

class CertificatesTest : public WithCertificates<::testing::Test> {
protected:
    void SetUp() override { ASSERT_NE(s_certs, nullptr) << "openssl could not make the test certificates"; }
};

// A test that starts session_server.py: answers per path from a script,
// every request recorded (path, body, content type, session headers).
class HttpsServerTest : public CertificatesTest {
protected:
    void SetUp() override
    {
        CertificatesTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(m_dir.Create("dz_https_case_"));
    }

    // Starts a server with the certificate "good" (or "wrong": another host's).
    bool Serve(TestHttpsServer& server, const nlohmann::json& script, const std::string& cert = "good")
    {
        const std::string file = m_dir.Path() + "/script.json";
        std::ofstream(file) << script.dump();
        return server.Start("session_server.py", {s_certs->Cert(cert), s_certs->Key(cert), file, Record()});
    }
    std::string Record() const { return m_dir.Path() + "/record.jsonl"; }
    std::vector<nlohmann::json> Requests() const
    {
        std::vector<nlohmann::json> requests;
        std::ifstream in(Record());
        std::string line;
        while (std::getline(in, line))
            requests.push_back(nlohmann::json::parse(line));
        return requests;
    }

    TempFolder m_dir;
};
