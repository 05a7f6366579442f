/*
 * A TLS client connection with blocking calls on a non-blocking socket. Connect opens the socket,
 * sets up certificate checks and runs the handshake; ReadAll and WriteAll then move exact byte
 * counts through Transfer. m_lock guards the socket and the OpenSSL objects during each OpenSSL
 * call but is free while WaitFor polls, so Abort can come from another thread: it sets a flag,
 * wakes the poll through a pipe and shuts the socket down. Connect clears that state again for the
 * next connection.
 */
#include "support/TlsStream.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A write on a socket the peer or Abort() shut down raises SIGPIPE; keep it
// from the process while OpenSSL writes and consume one that is left.
class SigPipeBlock {
public:
    // The mask belongs to the calling thread, so the object must be created and destroyed on the
    // thread that makes the OpenSSL call.
    SigPipeBlock()
    {
        sigemptyset(&m_pipe);
        sigaddset(&m_pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &m_pipe, &m_old);
    }
    ~SigPipeBlock()
    {
        sigset_t pending;
        sigemptyset(&pending);
        // If the caller had SIGPIPE blocked already, a pending one is left for the caller.
        // Otherwise it must be taken before the old mask returns, or it would be delivered at that
        // moment; the zero timeout keeps this from waiting.
        if (!sigismember(&m_old, SIGPIPE) && sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE)) {
            const timespec zero{};
            sigtimedwait(&m_pipe, nullptr, &zero);
        }
        pthread_sigmask(SIG_SETMASK, &m_old, nullptr);
    }

private:
    sigset_t m_pipe;
    sigset_t m_old;
};

// Takes the oldest entry off this thread's OpenSSL error queue.
std::string OpenSslError()
{
    const unsigned long code = ERR_get_error();
    if (code == 0)
        return "no detail";
    char text[256];
    ERR_error_string_n(code, text, sizeof(text));
    return text;
}

bool IsIpAddress(const std::string& host)
{
    unsigned char buffer[16];
    return inet_pton(AF_INET, host.c_str(), buffer) == 1 || inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}

} // namespace

TlsStream::TlsStream()
{
    // Without the pipe the stream still works: WaitFor then polls the socket alone, and Abort
    // relies on the shutdown.
    if (::pipe2(m_wake, O_NONBLOCK | O_CLOEXEC) != 0)
        m_wake[0] = m_wake[1] = -1;
}

TlsStream::~TlsStream()
{
    Close();
    for (int fd : m_wake)
        if (fd >= 0)
            ::close(fd);
}

// An aborted stream counts as not open, although its objects live on until Close or the next
// Connect.
bool TlsStream::IsOpen() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_ssl != nullptr && !m_aborted;
}

// Frees nothing, since another thread may be between two OpenSSL calls; Close does that. The byte
// stays in the pipe, so later waits fail at once too, until Connect drains it. The pipe is
// non-blocking, so the write cannot hang, and a full pipe wakes the poll just as well.
void TlsStream::Abort()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_aborted = true;
    if (m_wake[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_wake[1], &byte, 1);
    }
    if (m_fd >= 0)
        ::shutdown(m_fd, SHUT_RDWR);
}

void TlsStream::Close()
{
    std::lock_guard<std::mutex> lock(m_lock);
    CloseLocked();
}

// The caller holds m_lock, which cannot be taken twice. Safe to repeat, as each member is reset
// once released. SSL_free does not close a descriptor given by SSL_set_fd, so the socket is closed
// separately.
void TlsStream::CloseLocked()
{
    if (m_ssl) {
        SSL_free(m_ssl);
        m_ssl = nullptr;
    }
    if (m_ctx) {
        SSL_CTX_free(m_ctx);
        m_ctx = nullptr;
    }
    if (m_fd >= 0) {
        ::shutdown(m_fd, SHUT_RDWR);
        ::close(m_fd);
        m_fd = -1;
    }
}

// False means timeout, abort, poll error or no socket; callers do not learn which. The lock covers
// only the copy of the descriptor, or Abort would have to wait out the timeout. A signal restarts
// the wait with the full time.
bool TlsStream::WaitFor(bool wantWrite, int timeoutMs)
{
    int fd;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        fd = m_fd;
        if (fd < 0 || m_aborted)
            return false;
    }
    pollfd fds[2] = {{fd, static_cast<short>(wantWrite ? POLLOUT : POLLIN), 0}, {m_wake[0], POLLIN, 0}};
    for (;;) {
        const int n = ::poll(fds, m_wake[0] >= 0 ? 2 : 1, timeoutMs);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || m_aborted || (fds[1].revents & POLLIN))
            return false;
        return true; // readable, writable, hang-up or error: the next call tells which
    }
}

// Loops until all bytes are moved: for 10 bytes, a read of 4, a wait and a read of 6. The timeout
// applies to each wait, not to the whole transfer. After false, part of the data may have gone
// through and the count is lost, so the stream cannot be resumed at a known place.
bool TlsStream::Transfer(Io io, uint8_t* data, size_t size, int timeoutMs)
{
    size_t done = 0;
    while (done < size) {
        int n;
        int error = SSL_ERROR_NONE;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (!m_ssl || m_aborted)
                return false;
            SigPipeBlock guard;
            // SSL_get_error also looks at the thread's error queue, where an old entry would turn
            // a harmless "want read" into a failure.
            ERR_clear_error();
            const int chunk = static_cast<int>(std::min<size_t>(size - done, INT_MAX));
            n = io == Io::Read ? SSL_read(m_ssl, data + done, chunk) : SSL_write(m_ssl, data + done, chunk);
            if (n <= 0)
                error = SSL_get_error(m_ssl, n);
        }
        if (n > 0)
            done += static_cast<size_t>(n);
        else if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
            // The direction follows OpenSSL's answer, not io: a read may have to send protocol
            // data first, and a write may have to receive some.
            if (!WaitFor(error == SSL_ERROR_WANT_WRITE, timeoutMs))
                return false;
        } else
            return false; // an orderly close (0 bytes) ends the stream like an error
    }
    return true;
}

bool TlsStream::WriteAll(const uint8_t* data, size_t size, int timeoutMs)
{
    // The cast only serves the shared signature; on this path the data goes to SSL_write, which
    // does not change it.
    return Transfer(Io::Write, const_cast<uint8_t*>(data), size, timeoutMs);
}

bool TlsStream::ReadAll(uint8_t* data, size_t size, int timeoutMs)
{
    return Transfer(Io::Read, data, size, timeoutMs);
}

// Tries the resolved addresses in order until one connects. The timeout applies to each, so two
// silent addresses at 5000 ms can take 10 seconds. The name lookup before that has no timeout here
// and Abort does not interrupt it.
bool TlsStream::ConnectSocket(const std::string& host, uint16_t port, int timeoutMs, std::string& error)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* list = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &list) != 0 || !list) {
        error = "getaddrinfo failed";
        return false;
    }
    bool connected = false;
    for (addrinfo* a = list; a && !connected; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0)
            continue;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            // Stored before connecting, because WaitFor and Abort find the socket through m_fd.
            m_fd = fd;
        }
        if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0)
            connected = true;
        else if (errno == EINPROGRESS && WaitFor(true, timeoutMs)) {
            // A socket also becomes writable when the connection was refused; SO_ERROR tells
            // success (0) from failure.
            int code = 0;
            socklen_t length = sizeof(code);
            connected = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &code, &length) == 0 && code == 0;
        }
        if (!connected) {
            // Closing and resetting m_fd under one lock keeps Abort from shutting down a number
            // the system has already given to another file.
            std::lock_guard<std::mutex> lock(m_lock);
            ::close(fd);
            m_fd = -1;
        }
    }
    ::freeaddrinfo(list);
    if (!connected)
        error = "connect failed";
    return connected;
}

// Needs m_ssl set up by Connect. Repeats SSL_connect until it is done, waiting in between with the
// lock free.
bool TlsStream::Handshake(int timeoutMs, std::string& error)
{
    for (;;) {
        int n;
        int code;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (m_aborted) {
                error = "TLS handshake aborted";
                return false;
            }
            SigPipeBlock guard;
            ERR_clear_error();
            n = SSL_connect(m_ssl);
            code = n == 1 ? SSL_ERROR_NONE : SSL_get_error(m_ssl, n);
            if (n == 1)
                return true;
            if (code != SSL_ERROR_WANT_READ && code != SSL_ERROR_WANT_WRITE) {
                // A rejected certificate gives its own reason, such as an expired date, which says
                // more than the general entry in the error queue.
                const long verify = SSL_get_verify_result(m_ssl);
                error = std::string("TLS handshake failed: ") +
                        (verify != X509_V_OK ? X509_verify_cert_error_string(verify) : OpenSslError().c_str());
                return false;
            }
        }
        if (!WaitFor(code == SSL_ERROR_WANT_WRITE, timeoutMs)) {
            error = "TLS handshake failed: no answer";
            return false;
        }
    }
}

bool TlsStream::Connect(const std::string& host, uint16_t port, const std::string& caFile, int timeoutMs,
                        std::string& error)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        CloseLocked();
        char drain[16];
        // Removes the wake-up bytes of an earlier Abort, which would otherwise end the first wait
        // at once. An Abort before this point does not affect the new connection; one after it
        // does.
        while (m_wake[0] >= 0 && ::read(m_wake[0], drain, sizeof(drain)) > 0) {}
        m_aborted = false;
    }
    if (!ConnectSocket(host, port, timeoutMs, error))
        return false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_ctx = SSL_CTX_new(TLS_client_method());
        if (!m_ctx) {
            error = "TLS context failed: " + OpenSslError();
            CloseLocked();
            return false;
        }
        SSL_CTX_set_min_proto_version(m_ctx, TLS1_2_VERSION);
        // With no callback OpenSSL's own verdict stands, so a chain that does not lead to a loaded
        // CA ends the handshake.
        SSL_CTX_set_verify(m_ctx, SSL_VERIFY_PEER, nullptr);
        const int loaded = caFile.empty() ? SSL_CTX_set_default_verify_paths(m_ctx)
                                          : SSL_CTX_load_verify_locations(m_ctx, caFile.c_str(), nullptr);
        if (loaded != 1) {
            error = "CA file not loaded: " + caFile;
            CloseLocked();
            return false;
        }
        m_ssl = SSL_new(m_ctx);
        bool ok = m_ssl && SSL_set_fd(m_ssl, m_fd) == 1;
        // A valid chain alone does not show that the certificate belongs to this host, so the
        // address or name is set for comparison. Only a name is also sent to the server as SNI,
        // which does not allow IP addresses.
        if (ok && IsIpAddress(host))
            ok = X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(m_ssl), host.c_str()) == 1;
        else if (ok)
            ok = SSL_set1_host(m_ssl, host.c_str()) == 1 && SSL_set_tlsext_host_name(m_ssl, host.c_str()) == 1;
        if (!ok) {
            error = "TLS setup failed: " + OpenSslError();
            CloseLocked();
            return false;
        }
        // Partial writes let SSL_write return after part of a large block, which Transfer adds to
        // done. The second mode allows a repeated write to come from another buffer address.
        SSL_set_mode(m_ssl, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    }
    // Called outside the locked block, because Handshake and WaitFor take m_lock themselves.
    if (!Handshake(timeoutMs, error)) {
        Close();
        return false;
    }
    return true;
}
