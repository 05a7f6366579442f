/*
 * Runs one support session against the server. Start makes the secrets locally, sends the support
 * code, the salt and the salted hash but not the PIN, and stores the id and token the server
 * returns. Poll, Extend, SendResult and the close request each work on a copy of that record, so
 * m_lock is never held during a request. Failures come back as false with an error text;
 * exceptions from JSON and the random source are caught on the way. Stop clears only m_running and
 * leaves the record, because the close request still needs its id and token.
 */
#include "support/RemoteSupportSession.h"

#include "foundation/TextMark.h"

#include <sodium.h>
#include <sys/random.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace {

constexpr const char* OpenPath = "/api/client/session_open.php";
constexpr const char* PollPath = "/api/client/poll.php";
constexpr const char* ExtendPath = "/api/client/extend.php";
constexpr const char* ClosePath = "/api/client/close.php";
constexpr const char* ResultPath = "/api/client/result.php";

// Fills the whole buffer or throws, so callers never see a partly random one.
void RandomBytes(void* buffer, size_t size)
{
    auto* p = static_cast<uint8_t*>(buffer);
    while (size > 0) {
        // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop
        // goes on with what is left; other errors end in the exception.
        const ssize_t n = ::getrandom(p, size, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw std::runtime_error(std::string("getrandom: ") + std::strerror(errno));
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
}

// Uniform in [0, bound) without modulo bias.
uint32_t RandomBelow(uint32_t bound)
{
    // The largest multiple of bound that fits. For 1000000 that is 4294000000: draws from there up
    // are thrown away, since they would favour the remainders 0 to 967295. A bound of 0 would
    // divide by zero.
    const uint32_t limit = UINT32_MAX - UINT32_MAX % bound;
    uint32_t v;
    do
        RandomBytes(&v, sizeof v);
    while (v >= limit);
    return v % bound;
}

// Two lower-case digits per byte, high half first: 0x3F gives "3f".
std::string HexEncode(const uint8_t* data, size_t size)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        hex += digits[data[i] >> 4];
        hex += digits[data[i] & 15];
    }
    return hex;
}

// One line without indentation. The strict handler throws on a string that is not UTF-8, and Post
// turns that into an error reply.
std::string Compact(const nlohmann::json& value)
{
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
}

} // namespace

RemoteSupportSession::RemoteSupportSession(HttpsClient::Settings settings, ClientInfoProvider provider)
    : m_settings(std::move(settings)), m_provider(std::move(provider))
{}

// Six digits with leading zeros kept: 42 becomes "000042". The buffer holds them and the
// terminator.
std::string RemoteSupportSession::MakeSupportCode()
{
    char code[8];
    std::snprintf(code, sizeof code, "%06u", RandomBelow(1000000));
    return code;
}

// The 32 must match the length of PinAlphabet, which leaves out I, O, 0 and 1 because they are
// easily misread. Eight characters give 40 random bits.
std::string RemoteSupportSession::MakePin(int length)
{
    std::string pin;
    for (int i = 0; i < length; ++i)
        pin += PinAlphabet[RandomBelow(32)];
    return pin;
}

// The result has two characters per byte, so 16 bytes give 32. The count must not be negative, as
// it is converted to an unsigned size.
std::string RemoteSupportSession::RandomHexBytes(int count)
{
    std::string bytes(static_cast<size_t>(count), '\0');
    RandomBytes(bytes.data(), bytes.size());
    return HexEncode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

std::string RemoteSupportSession::Sha256Hex(const std::string& text)
{
    // sodium_init may be called repeatedly: it returns 1 when the library is already set up, and
    // only a negative value is a failure.
    if (sodium_init() < 0)
        throw std::runtime_error("SHA-256 not available");
    uint8_t digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    return HexEncode(digest, sizeof digest);
}

// Without a provider the server gets an empty object. The provider runs on the thread that called
// Start or Poll, with m_lock free.
nlohmann::json RemoteSupportSession::ClientInfo() const
{
    return m_provider ? m_provider() : nlohmann::json::object();
}

// Returns a copy, so a request keeps a matching id and token even if Start replaces the record
// meanwhile.
RemoteSupportSessionInfo RemoteSupportSession::GetSessionInfo() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_session;
}

bool RemoteSupportSession::IsRunning() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_running;
}

// A body that cannot be encoded is not sent; the encoder's message travels in the reply like a
// transport error, so callers have one failure path.
HttpsClient::Reply RemoteSupportSession::Post(const std::string& path, const nlohmann::json& body,
                                              const RemoteSupportSessionInfo& session)
{
    std::string text;
    try {
        text = Compact(body);
    } catch (const nlohmann::json::exception& e) {
        HttpsClient::Reply reply;
        reply.error = Verbatim("JSON encode failed: ") + std::string(e.what());
        return reply;
    }
    return HttpsClient::PostJson(m_settings, path, text, session.session_id, session.session_token);
}

// The transport result comes first, as the status means something only when a reply arrived. Any
// 2xx passes; otherwise the body is added to the text, as in "HTTP 404: ...".
bool RemoteSupportSession::StatusOk(const HttpsClient::Reply& reply, std::string& error)
{
    if (!reply.ok) {
        error = reply.error;
        return false;
    }
    if (reply.status < 200 || reply.status > 299) {
        error = "HTTP " + std::to_string(reply.status) + ": " + reply.body;
        return false;
    }
    return true;
}

// An object with an "error" member is a failure even under a 2xx status. If that member is no
// string, get throws and the reply is reported as a parse failure. Arrays and plain values pass,
// so the readers check for an object themselves.
bool RemoteSupportSession::ParseJsonReply(const HttpsClient::Reply& reply, nlohmann::json& value, std::string& error)
{
    try {
        value = nlohmann::json::parse(reply.body);
        if (value.is_object() && value.contains("error")) {
            error = value.at("error").get<std::string>();
            return false;
        }
        return true;
    } catch (const nlohmann::json::exception& e) {
        error = Verbatim("JSON parse failed: ") + std::string(e.what());
        return false;
    }
}

// The record is built in a local and stored only after the server has accepted it, so a failed
// start leaves m_session and the caller's session as they were.
bool RemoteSupportSession::Start(RemoteSupportSessionInfo& session, std::string& error)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_running) {
            error = TextMark("Remote support already running");
            return false;
        }
    }
    RemoteSupportSessionInfo record;
    try {
        record.support_code = MakeSupportCode();
        record.pin = MakePin(8);
        record.pin_salt = RandomHexBytes(16);
        // The hash covers text: the salt's 32 hex digits, not its 16 raw bytes, followed by the
        // PIN's 8 characters. Whoever checks the PIN must join them the same way.
        record.pin_hash = Sha256Hex(record.pin_salt + record.pin);
    } catch (const std::exception& e) {
        // Never open a session on a weak or empty secret.
        error = e.what();
        return false;
    }
    if (!OpenSession(record, error))
        return false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_session = record;
        m_running = true;
    }
    session = record;
    return true;
}

bool RemoteSupportSession::OpenSession(RemoteSupportSessionInfo& session, std::string& error)
{
    const nlohmann::json body = {{"client_info", ClientInfo()},
                                 {"pin_hash", session.pin_hash},
                                 {"pin_salt", session.pin_salt},
                                 {"support_code", session.support_code}};
    // The open request carries no session headers, whatever an earlier session left.
    const HttpsClient::Reply reply = Post(OpenPath, body, RemoteSupportSessionInfo{});
    nlohmann::json value;
    if (!StatusOk(reply, error) || !ParseJsonReply(reply, value, error))
        return false;
    return ReadOpenReply(value, session, error);
}

// The id and token are required strings; the expiry time may be missing and is then empty. On
// failure the session may be half filled, which Start tolerates because it drops its local record.
bool RemoteSupportSession::ReadOpenReply(const nlohmann::json& value, RemoteSupportSessionInfo& session,
                                         std::string& error)
{
    try {
        if (!value.is_object() || !value.contains("session_id") || !value.contains("session_token")) {
            error = "session_open: missing session_id/session_token";
            return false;
        }
        session.session_id = value.at("session_id").get<std::string>();
        session.session_token = value.at("session_token").get<std::string>();
        session.expires_at_utc = value.contains("expires_at_utc") ? value.at("expires_at_utc").get<std::string>() : "";
    } catch (const nlohmann::json::exception& e) {
        error = std::string("session_open: ") + e.what();
        return false;
    }
    return true;
}

// Testing and clearing the flag under one lock lets only one of several callers send the close
// request. The lock must be released first, since CloseSession takes it again through
// GetSessionInfo.
void RemoteSupportSession::Stop()
{
    bool wasRunning = false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        wasRunning = m_running;
        m_running = false;
    }
    if (wasRunning)
        CloseSession();
}

// The reply is ignored: the session is over here whatever the server answers.
void RemoteSupportSession::CloseSession()
{
    const RemoteSupportSessionInfo session = GetSessionInfo();
    if (session.IsActive())
        Post(ClosePath, nlohmann::json::object(), session);
}

// Only the status counts; a new expiry time in the reply would not be read.
bool RemoteSupportSession::Extend(std::string& error)
{
    const RemoteSupportSessionInfo session = GetSessionInfo();
    if (!session.IsActive()) {
        error = TextMark("No active session");
        return false;
    }
    return StatusOk(Post(ExtendPath, nlohmann::json::object(), session), error);
}

// Returns true with hasCommand false when there is nothing to do. The caller must check the return
// value before it looks at hasCommand.
bool RemoteSupportSession::Poll(bool& hasCommand, RemoteCommand& command, std::string& error)
{
    hasCommand = false;
    const RemoteSupportSessionInfo session = GetSessionInfo();
    if (!session.IsActive()) {
        error = TextMark("No active session");
        return false;
    }
    const HttpsClient::Reply reply = Post(PollPath, {{"status", ClientInfo()}}, session);
    // 410 means the server has ended the session. That is no error: Poll returns true without a
    // command, and the caller learns of the end from IsRunning.
    if (reply.ok && reply.status == 410) {
        Stop();
        return true;
    }
    nlohmann::json value;
    if (!StatusOk(reply, error) || !ParseJsonReply(reply, value, error))
        return false;
    return ReadPollReply(value, hasCommand, command, error);
}

// A missing or false has_command is a normal empty poll. A member of the wrong type throws and is
// reported as an error; a missing id becomes 0, a missing type an empty string and a missing
// payload an empty object.
bool RemoteSupportSession::ReadPollReply(const nlohmann::json& value, bool& hasCommand, RemoteCommand& command,
                                         std::string& error)
{
    hasCommand = false;
    try {
        hasCommand = value.is_object() && value.contains("has_command") && value.at("has_command").get<bool>();
        if (!hasCommand)
            return true;
        if (!value.contains("command")) {
            error = "poll: missing command";
            return false;
        }
        const nlohmann::json& c = value.at("command");
        if (!c.is_object()) {
            error = "poll: command is no object";
            return false;
        }
        command.id = 0;
        if (c.contains("id")) {
            const nlohmann::json& id = c.at("id");
            if (id.is_number_integer()) {
                command.id = id.get<int64_t>();
            } else {
                // A server may send the id as a float; one that no integer holds is refused.
                const double d = id.get<double>();
                // Written as a negation so that NaN, which fails both comparisons, is refused too.
                // The bounds lie just inside the int64_t range, where the cast is defined; 12.0
                // becomes 12.
                if (!(d >= -9.2e18 && d <= 9.2e18)) {
                    error = "poll: command id out of range";
                    return false;
                }
                command.id = static_cast<int64_t>(d);
            }
        }
        command.type = c.contains("type") ? c.at("type").get<std::string>() : "";
        command.payload = c.contains("payload") ? c.at("payload") : nlohmann::json::object();
    } catch (const nlohmann::json::exception& e) {
        hasCommand = false;
        error = std::string("poll: ") + e.what();
        return false;
    }
    return true;
}

// commandId is the id Poll delivered, which ties the result to its command. A result text that is
// not UTF-8 makes Post fail before anything is sent.
bool RemoteSupportSession::SendResult(int64_t commandId, const CommandResult& result, std::string& error)
{
    const RemoteSupportSessionInfo session = GetSessionInfo();
    if (!session.IsActive()) {
        error = TextMark("No active session");
        return false;
    }
    const nlohmann::json body = {{"command_id", commandId}, {"ok", result.ok}, {"result", result.result}};
    return StatusOk(Post(ResultPath, body, session), error);
}
