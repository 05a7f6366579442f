/*
 * Feeds captured frames to the relay link from a worker thread. Submit puts a frame into a single
 * slot under m_frameLock and signals; Run takes it out, packs it outside the lock and sends it, so
 * submitting does not wait for the network. Stop sets m_stop, aborts the link to free a blocked
 * worker and joins it. The link and the clock are held by reference and must outlive the sender.
 */
#include "support/RelaySender.h"

#include "foundation/Clock.h"
#include "foundation/LogMessage.h"
#include "foundation/TextMark.h"
#include "support/RelayLink.h"
#include "support/RelayProtocol.h"

#include <atomic>
#include <string>
#include <system_error>

namespace {
constexpr int LogCode = LogUserActions | LogDebug;
// One count for the whole run, across sessions.
std::atomic<uint32_t> s_sendCount{0};
} // namespace

uint32_t RelaySender::SendsInProcess()
{
    return s_sendCount.load();
}

RelaySender::RelaySender(RelayLink& link, Clock& clock) : m_link(link), m_clock(clock)
{}

RelaySender::~RelaySender()
{
    Stop();
}

bool RelaySender::Start(std::string& error)
{
    error.clear();
    // A worker that returned by itself stays joinable, so Start is refused until Stop has joined
    // it.
    if (m_worker.joinable())
        return false;
    m_stop = false;
    try {
        m_worker = std::thread(&RelaySender::Run, this);
    } catch (const std::system_error& e) {
        LogMessage(LogUserActions | LogMessageLevel, "RS: sender thread not started: %s", e.what());
        error = TextMark("SendThread Create() failed");
        return false;
    }
    return true;
}

void RelaySender::Submit(CaptureFrame frame)
{
    if (frame.IsEmpty())
        return; // nothing to send, and a waiting frame stays
    {
        std::lock_guard<std::mutex> lock(m_frameLock);
        m_pending = std::move(frame);
        m_framePending = true;
    }
    m_frameSignal.notify_one();
}

void RelaySender::Stop()
{
    {
        // Set under the lock so that the worker cannot miss the signal between testing its wait
        // condition and going to sleep.
        std::lock_guard<std::mutex> lock(m_frameLock);
        m_stop = true;
    }
    m_frameSignal.notify_all();
    // Must come before the join: the worker may be blocked in a connect or send that the signal
    // does not reach.
    m_link.Abort();
    if (m_worker.joinable())
        m_worker.join();
    // Only after the join, when the worker no longer uses the link.
    m_link.Disconnect();
}

bool RelaySender::Connect(const char* what)
{
    const int64_t start = m_clock.NowMicros();
    std::string error;
    const bool ok = m_link.ConnectAndHello(error);
    LogMessage(LogCode, "RS: %s ok=%d ms=%ld", what, ok ? 1 : 0,
               static_cast<long>((m_clock.NowMicros() - start) / 1000));
    return ok;
}

void RelaySender::Run()
{
    // The result is not needed here: the loop checks Failure and, with the first frame,
    // IsConnected.
    Connect("Connect");
    for (;;) {
        if (!m_link.Failure().empty())
            return; // no reconnect can mend it: the session ends
        CaptureFrame frame;
        {
            std::unique_lock<std::mutex> lock(m_frameLock);
            m_frameSignal.wait(lock, [this] { return m_stop || m_framePending; });
            if (m_stop)
                return;
            frame = std::move(m_pending);
            m_framePending = false;
        }
        // When stopping, continue leads back to the wait, which returns at once because m_stop is
        // set.
        if (!m_link.IsConnected() && (m_stop || !Connect("Reconnect")))
            continue; // the frame is dropped; the next one tries again
        if (m_stop)
            return;
        std::vector<RelayImage> images(1);
        images[0] = {frame.x, frame.y, frame.width, frame.height,
                     RelayProtocol::WindowBlob(frame.x, frame.y, frame.width, frame.height, frame.rgb.data())};
        const size_t bytes = images[0].payload.size();
        const int64_t start = m_clock.NowMicros();
        std::string error;
        const bool ok = m_link.SendImages(images, error);
        const int64_t took = m_clock.NowMicros() - start;
        // Logs the 30th, 60th and so on of all sends, and any send of 200 ms or more.
        if (++s_sendCount % LogEvery == 0 || took >= SlowSendMicros)
            LogMessage(LogCode, "RS: SendWindowsBlob ok=%d windows=1 bytes=%zu ms=%ld", ok ? 1 : 0, bytes,
                       static_cast<long>(took / 1000));
        // A send that failed because of Stop leaves the link alone; Stop disconnects it after the
        // join.
        if (ok)
            ++m_sent;
        else if (!m_stop)
            m_link.Disconnect(); // the next frame reconnects first
    }
}
