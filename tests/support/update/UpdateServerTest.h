/*
 * Serves a temporary folder over HTTPS and signs what the tests put there, so update code can run
 * against a real transfer. Tests store files with Put or PutSigned, call Settings to start the
 * server and get a matching client configuration, and read back the recorded requests. The folder
 * can change while the server runs.
 */
#pragma once

#include "support/ProgUpdate.h"
#include "support/https/HttpsTestServer.h"
#include "support/update/TestDebPackage.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sodium.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// An update server on loopback serving a folder, with a test signing key.
class UpdateServerTest : public CertificatesTest {
protected:
    void SetUp() override
    {
        CertificatesTest::SetUp();
        // A fatal assertion in the base SetUp leaves only that function, so this one has to stop
        // by itself.
        if (HasFatalFailure())
            return;
        // sodium_init returns 1 when the library is already initialized, as from the second test
        // in a process on; only a negative value is a failure.
        ASSERT_EQ(sodium_init() >= 0, true);
        crypto_sign_keypair(m_public.data(), m_secret);
        ASSERT_TRUE(m_root.Create("dz_update_root_"));
        ASSERT_TRUE(m_records.Create("dz_update_rec_"));
        // The server maps the base path "/dz" to this folder.
        std::filesystem::create_directories(m_root.Path() + "/dz/releases");
        std::filesystem::create_directories(m_root.Path() + "/dz/testing");
    }
    void Put(const std::string& path, const std::string& data) const
    {
        std::ofstream(m_root.Path() + path, std::ios::binary) << data;
    }
    std::string Sign(const std::string& data, const unsigned char* secret = nullptr) const
    {
        // A detached signature has a fixed length, so the length output below can be null.
        std::string signature(crypto_sign_BYTES, '\0');
        crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                             reinterpret_cast<const unsigned char*>(data.data()), data.size(),
                             secret ? secret : m_secret);
        return signature;
    }
    void PutSigned(const std::string& path, const std::string& data) const
    {
        Put(path, data);
        Put(path + ".sig", Sign(data));
    }
    static std::string Deb(const std::string& package, const std::string& version, const std::string& payload = "")
    {
        return MakeTestDeb(package, version, payload);
    }
    ProgUpdate::Settings Settings(int type = 1)
    {
        // Port 0 means not started yet. Later calls reuse the running server, so one record
        // collects the requests of the whole test.
        if (m_server.Port() == 0) {
            EXPECT_TRUE(m_server.Start("update_server.py", {s_certs->Cert("good"), s_certs->Key("good"), m_root.Path(),
                                                            m_records.Path() + "/record.jsonl"}));
        }
        ProgUpdate::Settings s;
        s.server.baseUrl = "https://localhost:" + std::to_string(m_server.Port()) + "/dz";
        s.server.caFile = s_certs->Ca();
        s.updateType = type;
        s.appName = "Dodizor2";
        s.key = m_public;
        return s;
    }
    std::vector<nlohmann::json> Requests() const
    {
        std::vector<nlohmann::json> requests;
        // If no record exists, nothing can be read and the result is empty, which tests use to
        // show that no request was made.
        std::ifstream in(m_records.Path() + "/record.jsonl");
        std::string line;
        while (std::getline(in, line))
            requests.push_back(nlohmann::json::parse(line));
        return requests;
    }

    UpdateSignature::PublicKey m_public{};
    unsigned char m_secret[crypto_sign_SECRETKEYBYTES] = {};
    TempFolder m_root, m_records;
    // Declared last and so destroyed first, while the folders it serves still exist.
    TestHttpsServer m_server;
};
