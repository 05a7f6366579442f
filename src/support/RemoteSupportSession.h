#pragma once

#include "support/HttpsClient.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

struct RemoteSupportSessionInfo {
    std::string support_code;
    std::string pin;
    std::string pin_salt;
    std::string pin_hash;
    std::string session_id;
    std::string session_token;
    std::string expires_at_utc;

    bool IsActive() const { return !session_id.empty() && !session_token.empty(); }
};

// The client of the remote-support session API: open, poll, extend, close
// and command results as JSON POSTs over HTTPS. Opening makes the PIN the
// operator reads to the supporter; the server issues the session's id and token.
class RemoteSupportSession {
public:
    using ClientInfoProvider = std::function<nlohmann::json()>;
    struct RemoteCommand {
        int64_t id = 0;
        std::string type;
        nlohmann::json payload;
    };
    struct CommandResult {
        bool ok = false;
        nlohmann::json result;
    };

    static constexpr const char* PinAlphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";

    RemoteSupportSession(HttpsClient::Settings settings, ClientInfoProvider provider);

    bool Start(RemoteSupportSessionInfo& session, std::string& error);
    void Stop();
    bool IsRunning() const;
    bool Extend(std::string& error);
    bool Poll(bool& hasCommand, RemoteCommand& command, std::string& error);
    bool SendResult(int64_t commandId, const CommandResult& result, std::string& error);
    RemoteSupportSessionInfo GetSessionInfo() const;

    // From the system's random source; throws when it cannot deliver.
    static std::string MakeSupportCode();
    static std::string MakePin(int length);
    static std::string RandomHexBytes(int count);
    static std::string Sha256Hex(const std::string& text);

    // The reply readers of open and poll, on a parsed body (the fuzz target
    // drives them too): false with error for a reply they cannot take.
    static bool ParseJsonReply(const HttpsClient::Reply& reply, nlohmann::json& value, std::string& error);
    static bool ReadOpenReply(const nlohmann::json& value, RemoteSupportSessionInfo& session, std::string& error);
    static bool ReadPollReply(const nlohmann::json& value, bool& hasCommand, RemoteCommand& command,
                              std::string& error);

private:
    bool OpenSession(RemoteSupportSessionInfo& session, std::string& error);
    void CloseSession();
    HttpsClient::Reply Post(const std::string& path, const nlohmann::json& body,
                            const RemoteSupportSessionInfo& session);
    // Status check of open and poll; the reply's "error" member is the error.
    static bool StatusOk(const HttpsClient::Reply& reply, std::string& error);
    nlohmann::json ClientInfo() const;

    const HttpsClient::Settings m_settings;
    const ClientInfoProvider m_provider;
    mutable std::mutex m_lock;
    RemoteSupportSessionInfo m_session;
    bool m_running = false;
};
