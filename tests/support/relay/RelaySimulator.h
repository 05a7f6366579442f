#pragma once

#include "support/RelayProtocol.h"

#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <string>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>
#include <vector>

// The relay and the viewer behind it, as one TLS server on a loopback port.
// The test drives it frame by frame; every read gives up after ten seconds
// so a missing frame fails the test instead of hanging it.
class RelaySimulator {
public:
    struct Frame {
        RelayProtocol::Header header;
        std::vector<uint8_t> payload;
        std::vector<uint8_t> wire; // header and payload as they came
    };

    ~RelaySimulator()
    {
        Drop();
        if (m_listen >= 0)
            ::close(m_listen);
        if (m_ctx)
            SSL_CTX_free(m_ctx);
    }

    // receiveBuffer > 0 keeps the server's socket buffer small so a client's large write blocks.
    bool Start(const std::string& cert, const std::string& key, int receiveBuffer = 0)
    {
        m_ctx = SSL_CTX_new(TLS_server_method());
        if (!m_ctx || SSL_CTX_use_certificate_file(m_ctx, cert.c_str(), SSL_FILETYPE_PEM) != 1 ||
            SSL_CTX_use_PrivateKey_file(m_ctx, key.c_str(), SSL_FILETYPE_PEM) != 1)
            return false;
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        if (receiveBuffer > 0)
            ::setsockopt(m_listen, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof(receiveBuffer));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            ::listen(m_listen, 4) != 0 || ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return false;
        m_port = ntohs(address.sin_port);
        return true;
    }
    uint16_t Port() const { return m_port; }
    // The viewer's input event as it goes on the wire.
    static std::vector<uint8_t> InputPayload(uint8_t kind, uint8_t button, int32_t x, int32_t y, int32_t wheel = 0,
                                             uint32_t key = 0, uint32_t character = 0)
    {
        std::vector<uint8_t> p(RelayProtocol::InputEventSize, 0);
        auto put = [&](size_t at, uint32_t v) {
            for (int i = 0; i < 4; ++i)
                p[at + i] = static_cast<uint8_t>(v >> (8 * i));
        };
        p[0] = kind;
        p[1] = button;
        put(4, static_cast<uint32_t>(x));
        put(8, static_cast<uint32_t>(y));
        put(12, static_cast<uint32_t>(wheel));
        put(16, key);
        put(20, character);
        return p;
    }

    // The next client, after its TLS handshake.
    bool Accept()
    {
        Drop();
        pollfd p{m_listen, POLLIN, 0};
        if (::poll(&p, 1, 60000) != 1)
            return false;
        m_fd = ::accept(m_listen, nullptr, nullptr);
        if (m_fd < 0)
            return false;
        timeval limit{60, 0};
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
        ::setsockopt(m_fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
        m_ssl = SSL_new(m_ctx);
        SSL_set_fd(m_ssl, m_fd);
        // The handshake's last writes (session tickets) may meet a client
        // that has already closed again: that must not end the test program.
        sigset_t pipe;
        sigset_t old;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, &old);
        const bool accepted = SSL_accept(m_ssl) == 1;
        sigset_t pending;
        sigemptyset(&pending);
        if (!sigismember(&old, SIGPIPE) && sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE)) {
            const timespec zero{};
            sigtimedwait(&pipe, nullptr, &zero);
        }
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
        return accepted;
    }
    // The client's handshake fails (wrong certificate): the server side just ends.
    void AcceptAndFail()
    {
        if (Accept())
            Drop();
        Drop();
    }

    bool ReadHeader(RelayProtocol::Header& header, uint8_t* head)
    {
        if (!ReadAll(head, RelayProtocol::HeaderSize))
            return false;
        const auto decoded = RelayProtocol::DecodeHeader(head);
        if (decoded)
            header = *decoded;
        return decoded.has_value();
    }
    bool ReadHeader(RelayProtocol::Header& header)
    {
        uint8_t head[RelayProtocol::HeaderSize];
        return ReadHeader(header, head);
    }
    bool Read(Frame& frame)
    {
        uint8_t head[RelayProtocol::HeaderSize];
        if (!ReadHeader(frame.header, head))
            return false;
        frame.payload.assign(frame.header.length, 0);
        if (frame.header.length > 0 && !ReadAll(frame.payload.data(), frame.header.length))
            return false;
        frame.wire.assign(head, head + RelayProtocol::HeaderSize);
        frame.wire.insert(frame.wire.end(), frame.payload.begin(), frame.payload.end());
        return true;
    }
    // The next frame's type, 0 when none came.
    uint16_t ReadType()
    {
        Frame f;
        return Read(f) ? f.header.type : 0;
    }

    bool Send(uint16_t type, const std::vector<uint8_t>& payload = {1})
    {
        const auto head = RelayProtocol::EncodeHeader(type, static_cast<uint32_t>(payload.size()), m_sequence++, 0);
        std::vector<uint8_t> frame(head.begin(), head.end());
        frame.insert(frame.end(), payload.begin(), payload.end());
        return WriteAll(frame.data(), frame.size());
    }
    bool WriteAll(const uint8_t* data, size_t size)
    {
        return m_ssl && (size == 0 || SSL_write(m_ssl, data, static_cast<int>(size)) == static_cast<int>(size));
    }

    // close_notify, then the socket closed: the client reads 0 bytes.
    void CloseOrderly()
    {
        if (m_ssl)
            SSL_shutdown(m_ssl);
        Drop();
    }

    // True once the client has closed the connection: its end is read, not
    // the ten-second limit. The server's TLS may still write on the closed
    // socket meanwhile; that must not end the test.
    bool ClientClosed()
    {
        if (!m_ssl)
            return false;
        struct sigaction ignore {};
        struct sigaction old {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGPIPE, &ignore, &old);
        uint8_t byte = 0;
        int n = 0;
        errno = 0;
        while ((n = SSL_read(m_ssl, &byte, 1)) > 0) {}
        const int why = SSL_get_error(m_ssl, n);
        const bool timedOut = errno == EAGAIN || errno == EWOULDBLOCK;
        ::sigaction(SIGPIPE, &old, nullptr);
        return !timedOut && (why == SSL_ERROR_ZERO_RETURN || why == SSL_ERROR_SYSCALL || why == SSL_ERROR_SSL);
    }

    // A ping answered proves every frame sent before it has been handled.
    bool Sync()
    {
        if (!Send(RelayProtocol::MsgPing))
            return false;
        Frame f;
        while (Read(f))
            if (f.header.type == RelayProtocol::MsgPong)
                return true;
        return false;
    }

private:
    bool ReadAll(uint8_t* data, size_t size)
    {
        size_t done = 0;
        while (done < size) {
            const int n = SSL_read(m_ssl, data + done, static_cast<int>(size - done));
            if (n <= 0)
                return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }
    void Drop()
    {
        if (m_ssl) {
            SSL_free(m_ssl);
            m_ssl = nullptr;
        }
        if (m_fd >= 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }

    SSL_CTX* m_ctx = nullptr;
    SSL* m_ssl = nullptr;
    int m_listen = -1;
    int m_fd = -1;
    uint16_t m_port = 0;
    uint32_t m_sequence = 1;
};
