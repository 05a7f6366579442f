#pragma once

#include "support/CaptureFrame.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

class Clock;
class RelayLink;

// Carries captures to the relay on a worker thread of its own: connects at
// start, packs the newest submitted frame and sends it, and reconnects once
// per frame while the relay is down. Only one frame ever waits, so a slow
// link lowers the frame rate instead of building a backlog.
class RelaySender {
public:
    // Sends taking this long or longer are always logged.
    static constexpr int64_t SlowSendMicros = 200000;
    static constexpr uint32_t LogEvery = 30;

    RelaySender(RelayLink& link, Clock& clock);
    ~RelaySender();
    RelaySender(const RelaySender&) = delete;
    RelaySender& operator=(const RelaySender&) = delete;

    // Starts the worker; false when it is already running, or, with the text
    // in error, when no thread could be made for it.
    bool Start(std::string& error);
    bool Start()
    {
        std::string error;
        return Start(error);
    }
    // Replaces a frame the worker has not taken yet; an empty frame is ignored.
    void Submit(CaptureFrame frame);
    // Ends a blocked send at once and joins the worker; may be called again.
    void Stop();

    // Frames sent completely since construction.
    uint32_t SentCount() const { return m_sent; }
    // Sends tried by every sender of this process; every LogEvery-th is
    // logged, so short sessions still show up in the log.
    static uint32_t SendsInProcess();

private:
    void Run();
    bool Connect(const char* what);

    RelayLink& m_link;
    Clock& m_clock;
    std::mutex m_frameLock;
    std::condition_variable m_frameSignal;
    bool m_framePending = false;
    CaptureFrame m_pending;
    std::atomic<bool> m_stop{false};
    std::atomic<uint32_t> m_sent{0};
    std::thread m_worker;
};
