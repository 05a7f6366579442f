// A remote-support server's reply bodies: whatever the JSON holds, the
// readers either take it or report an error; they never throw or read an
// id that no integer holds.
#include "support/RemoteSupportSession.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    HttpsClient::Reply reply;
    reply.ok = true;
    reply.status = 200;
    reply.body.assign(reinterpret_cast<const char*>(data), size);
    nlohmann::json value;
    std::string error;
    if (!RemoteSupportSession::ParseJsonReply(reply, value, error)) {
        if (error.empty())
            std::abort();
        return 0;
    }
    RemoteSupportSessionInfo session;
    error.clear();
    if (RemoteSupportSession::ReadOpenReply(value, session, error) != error.empty())
        std::abort();
    bool hasCommand = false;
    RemoteSupportSession::RemoteCommand command;
    error.clear();
    if (RemoteSupportSession::ReadPollReply(value, hasCommand, command, error) != error.empty())
        std::abort();
    return 0;
}
