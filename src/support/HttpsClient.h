#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// JSON POSTs to the remote-support server and file downloads over HTTPS: peer and host are
// always verified (a CA file may be given), one request per call, nothing
// kept between calls. Every failure names its step and curl's code.
class HttpsClient {
public:
    struct Settings {
        std::string baseUrl;
        int32_t timeoutMs = 15000;
        std::string caFile; // empty: the system's authorities
    };
    struct BaseUrl {
        std::string host;
        uint16_t port = 443;
        std::string basePath;
    };
    struct Reply {
        bool ok = false; // a reply with a status was read to its end, whatever the status
        long status = 0;
        std::string body;
        std::string error;
    };

    // "https://host[:port][/path]"; white space around it ignored, one final '/' of the path dropped.
    static std::optional<BaseUrl> ParseBaseUrl(const std::string& text, std::string& error);
    // Both session headers go out, or neither when one of them is empty.
    static Reply PostJson(const Settings& settings, const std::string& path, const std::string& body,
                          const std::string& sessionId, const std::string& token);
    // Bytes received so far and the size announced (0 while unknown); false cancels the transfer.
    using Progress = std::function<bool(size_t received, size_t total)>;

    // A GET of a file below the base address; a body over maxBytes fails the transfer.
    static Reply Get(const Settings& settings, const std::string& path, size_t maxBytes);
    // A long download: no limit on the whole transfer, only on a stall of the
    // timeout's length; progress is reported as it goes.
    static Reply Get(const Settings& settings, const std::string& path, size_t maxBytes, const Progress& progress);
    // The same long download written to fd as it arrives (the reply's body
    // stays empty): a large file never has to fit in memory.
    static Reply GetToFile(const Settings& settings, const std::string& path, size_t maxBytes, int fd,
                           const Progress& progress);
};
