#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

typedef struct ssl_ctx_st SSL_CTX;
typedef struct ssl_st SSL;

// One TLS client connection whose reads and writes may run on two threads at
// once. The socket is non-blocking and every wait also watches a wake-up
// pipe, so Abort() makes a blocked read, write or connect fail at once. The
// peer's certificate and host name are always verified.
class TlsStream {
public:
    TlsStream();
    ~TlsStream();
    TlsStream(const TlsStream&) = delete;
    TlsStream& operator=(const TlsStream&) = delete;

    // caFile empty: the system's authorities. Ends any previous connection.
    bool Connect(const std::string& host, uint16_t port, const std::string& caFile, int timeoutMs, std::string& error);
    // False on an error, a closed peer, Abort() or timeoutMs without progress (-1: no limit).
    bool WriteAll(const uint8_t* data, size_t size, int timeoutMs);
    bool ReadAll(uint8_t* data, size_t size, int timeoutMs);
    // Any thread: blocked and later reads and writes fail until the next Connect.
    void Abort();
    // Frees the connection; no other thread may be inside a read or write.
    void Close();
    bool IsOpen() const;

private:
    enum class Io { Read, Write };
    bool Transfer(Io io, uint8_t* data, size_t size, int timeoutMs);
    // Waits until fd is ready for the direction OpenSSL asked for; false on abort or time-out.
    bool WaitFor(bool wantWrite, int timeoutMs);
    bool Handshake(int timeoutMs, std::string& error);
    bool ConnectSocket(const std::string& host, uint16_t port, int timeoutMs, std::string& error);
    void CloseLocked();

    mutable std::mutex m_lock; // socket, SSL object and context
    SSL_CTX* m_ctx = nullptr;
    SSL* m_ssl = nullptr;
    int m_fd = -1;
    int m_wake[2] = {-1, -1};
    std::atomic<bool> m_aborted{false};
};
