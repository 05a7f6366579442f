/*
 * Performs single HTTPS requests with libcurl. The public calls differ only in headers, body, size
 * limit, progress and destination, and all end in Perform, which parses the base address, sets up
 * a fresh curl handle and runs the transfer to its end before returning. While it runs, curl hands
 * the received data to CollectLimited, which stores it in memory or in a file and can stop the
 * transfer. Failures come back in the reply's error text with ok left false.
 */
#include "support/HttpsClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <unistd.h>

namespace {

// The casts matter: isspace is undefined for negative char values, which bytes above 127 can be.
std::string Trim(const std::string& text)
{
    size_t begin = 0, end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(begin, end - begin);
}

// Prefers the detailed text curl left in the error buffer and falls back to the general text for
// the code when that buffer is empty.
std::string CurlError(const char* step, CURLcode code, const char* detail)
{
    std::string text = std::string(step) + " (CURLE=" + std::to_string(static_cast<int>(code)) + ") ";
    text += detail && *detail ? detail : curl_easy_strerror(code);
    return text;
}

bool CurlReady()
{
    // A static local is initialised once, even with several threads calling; a failure is
    // remembered too and not tried again.
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ready;
}

} // namespace

std::optional<HttpsClient::BaseUrl> HttpsClient::ParseBaseUrl(const std::string& text, std::string& error)
{
    const std::string url = Trim(text);
    const std::string scheme = "https://";
    if (url.compare(0, scheme.size(), scheme) != 0) {
        error = "BaseUrl must start with https://";
        return std::nullopt;
    }
    const std::string rest = url.substr(scheme.size());
    const size_t slash = rest.find('/');
    // Without a slash, find returns npos and substr takes the whole rest.
    const std::string hostPart = rest.substr(0, slash);
    BaseUrl base;
    base.basePath = slash == std::string::npos ? "" : rest.substr(slash);
    const size_t colon = hostPart.find(':');
    base.host = hostPart.substr(0, colon);
    if (colon != std::string::npos) {
        const std::string port = hostPart.substr(colon + 1);
        // At most five digits keeps stol within range. "99999" gets through here but fails the
        // range check below; an empty port, as in "host:", becomes 0 and fails there too.
        bool digits = !port.empty() && port.size() <= 5;
        for (char c : port)
            digits = digits && std::isdigit(static_cast<unsigned char>(c));
        const long value = digits ? std::stol(port) : 0;
        if (value < 1 || value > 65535) {
            error = "Invalid port in BaseUrl";
            return std::nullopt;
        }
        base.port = static_cast<uint16_t>(value);
    }
    if (!base.basePath.empty() && base.basePath.back() == '/')
        base.basePath.pop_back();
    return base;
}

namespace {

// The body into memory, or into a file when fd is one.
struct Limited {
    std::string* body;
    size_t limit;
    int fd = -1;
    // Sum over all chunks so far, since curl delivers a body in pieces.
    size_t received = 0;
    // The errno of a failed write, kept because curl itself reports only that the callback refused
    // data.
    int writeError = 0;
};

// Returning anything but n makes curl abort. With a limit of 100 and 90 bytes received, a chunk of
// 20 is refused whole and nothing of it is stored.
size_t CollectLimited(char* data, size_t size, size_t count, void* user)
{
    auto* target = static_cast<Limited*>(user);
    const size_t n = size * count;
    if (target->received + n > target->limit)
        return 0; // curl ends the transfer with a write error
    if (target->fd < 0) {
        target->body->append(data, n);
    } else {
        // write may accept only part of the chunk, so the loop goes on from where it stopped; an
        // interrupted call is repeated.
        for (size_t done = 0; done < n;) {
            const ssize_t written = ::write(target->fd, data + done, n - done);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0) {
                // A write of 0 bytes sets no errno, so EIO stands in and the loop cannot spin
                // forever.
                target->writeError = written < 0 ? errno : EIO;
                return 0;
            }
            done += static_cast<size_t>(written);
        }
    }
    target->received += n;
    return n;
}

// Turns the caller's answer round: curl goes on at 0 and aborts at any other value.
int ReportProgress(void* user, curl_off_t total, curl_off_t received, curl_off_t, curl_off_t)
{
    const auto& progress = *static_cast<const HttpsClient::Progress*>(user);
    return progress(static_cast<size_t>(received), static_cast<size_t>(total)) ? 0 : 1;
}

// One HTTPS request with verification always on; a body to post or none for GET.
HttpsClient::Reply Perform(const HttpsClient::Settings& settings, const std::string& path, const std::string* post,
                           const std::vector<std::string>& headerLines, size_t maxBytes,
                           const HttpsClient::Progress* progress = nullptr, int fd = -1)
{
    HttpsClient::Reply reply;
    const std::optional<HttpsClient::BaseUrl> base = HttpsClient::ParseBaseUrl(settings.baseUrl, reply.error);
    if (!base)
        return reply;
    if (!CurlReady()) {
        reply.error = "curl_global_init failed";
        return reply;
    }
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) {
        reply.error = "curl_easy_init failed";
        return reply;
    }
    CURL* c = curl.get();
    const std::string url = "https://" + base->host + ":" + std::to_string(base->port) + base->basePath + path;
    curl_slist* headers = nullptr;
    for (const std::string& line : headerLines)
        headers = curl_slist_append(headers, line.c_str());
    // curl does not copy the list, so it must live until the transfer is over.
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headerList(headers, curl_slist_free_all);
    char detail[CURL_ERROR_SIZE] = {};
    Limited target{&reply.body, maxBytes, fd};
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    // Redirects are not followed, as that option is left at its default: a 302 comes back as a
    // reply with that status.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!settings.caFile.empty())
        curl_easy_setopt(c, CURLOPT_CAINFO, settings.caFile.c_str());
    if (headerList)
        curl_easy_setopt(c, CURLOPT_HTTPHEADER, headerList.get());
    if (post) {
        curl_easy_setopt(c, CURLOPT_POST, 1L);
        // curl keeps only this pointer; the caller's string outlives the transfer because Perform
        // blocks until it ends.
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, post->data());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(post->size()));
    }
    curl_easy_setopt(c, CURLOPT_USERAGENT, "Dodizor2RemoteSupport/1.0");
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings.timeoutMs));
    if (progress) {
        // A package may take minutes; only a stalled transfer fails.
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
        // Whole seconds: 15000 ms gives 15, while 500 ms would give 0, which switches the stall
        // check off, hence the minimum of 1.
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, std::max(1L, static_cast<long>(settings.timeoutMs) / 1000));
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, ReportProgress);
        curl_easy_setopt(c, CURLOPT_XFERINFODATA, const_cast<HttpsClient::Progress*>(progress));
    } else {
        // Covers the whole request including the connection: 15000 ms allows 30 seconds in total.
        curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(settings.timeoutMs) * 2);
    }
    // Keeps curl from using signals for its timeouts, which would disturb a program with several
    // threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, CollectLimited);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &target);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, detail);
    const CURLcode code = curl_easy_perform(c);
    if (code != CURLE_OK) {
        // A file error takes precedence, as it names the cause, such as a full disk. Data stored
        // before the failure stays in the body or the file.
        reply.error = target.writeError != 0 ? std::string("writing the file: ") + std::strerror(target.writeError)
                                             : CurlError("curl_easy_perform", code, detail);
        return reply;
    }
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &reply.status);
    // HTTP errors get here too: a 404 gives ok with status 404, and its body is stored like any
    // other, so callers must check the status.
    reply.ok = true;
    return reply;
}

} // namespace

HttpsClient::Reply HttpsClient::PostJson(const Settings& settings, const std::string& path, const std::string& body,
                                         const std::string& sessionId, const std::string& token)
{
    std::vector<std::string> headers{"Content-Type: application/json"};
    if (!sessionId.empty() && !token.empty()) {
        headers.push_back("X-Session-Id: " + sessionId);
        headers.push_back("X-Session-Token: " + token);
    }
    // SIZE_MAX means that replies to a post have no size limit of their own.
    return Perform(settings, path, &body, headers, SIZE_MAX);
}

HttpsClient::Reply HttpsClient::Get(const Settings& settings, const std::string& path, size_t maxBytes)
{
    return Perform(settings, path, nullptr, {}, maxBytes);
}

HttpsClient::Reply HttpsClient::Get(const Settings& settings, const std::string& path, size_t maxBytes,
                                    const Progress& progress)
{
    // progress is called without a check for emptiness, so it must hold a function.
    return Perform(settings, path, nullptr, {}, maxBytes, &progress);
}

HttpsClient::Reply HttpsClient::GetToFile(const Settings& settings, const std::string& path, size_t maxBytes, int fd,
                                          const Progress& progress)
{
    // A negative fd would make CollectLimited gather the body in memory instead. A valid one is
    // written from its current position and stays open for the caller to close.
    if (fd < 0) {
        Reply reply;
        reply.error = "no file to write to";
        return reply;
    }
    return Perform(settings, path, nullptr, {}, maxBytes, &progress, fd);
}
