/*
 * Passes one picture at a time between two threads, with m_mutex guarding the buffer and its
 * flags. SetupBuffer must come first, as OnFrame ignores frames until then. OnFrame fills the
 * buffer and sets m_newFrame, WaitForFrame sleeps until that flag is set, and TakeFrame clears it
 * after copying, which lets the next frame in.
 */
#include "camera/SampleGrabberCallback.h"

#include "foundation/Clock.h"
#include "foundation/LogMessage.h"

#include <cstring>

void SampleGrabberCallback::SetupBuffer(int width, int height)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_bufferReady || width <= 0 || height <= 0)
        return;
    m_width = width;
    m_height = height;
    m_buffer.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3, 0);
    m_newFrame = false;
    m_bufferReady = true;
}

void SampleGrabberCallback::OnFrame(const uint8_t* data, int width, int height, int bytesPerLine)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_bufferReady || m_newFrame || data == nullptr)
            return;
        const int rowBytes = width * 3;
        if (width != m_width || height != m_height || bytesPerLine < rowBytes) {
            // Logged once per opening: a device that keeps sending odd sizes
            // would otherwise flood the log at its frame rate.
            if (m_mismatches++ == 0)
                LogMessage(LogError, "Camera frame %dx%d (%d bytes a row) does not match the expected %dx%d", width,
                           height, bytesPerLine, m_width, m_height);
            return;
        }
        uint8_t* dst = m_buffer.data();
        // Rows are copied one by one because the source may pad them: 641 pixels need 1923 bytes,
        // while bytesPerLine may be 1924.
        for (int y = 0; y < height; ++y)
            std::memcpy(dst + static_cast<std::size_t>(y) * rowBytes, data + static_cast<std::size_t>(y) * bytesPerLine,
                        static_cast<std::size_t>(rowBytes));
        m_newFrame = true;
    }
    // Notified after the lock is released, so that the woken reader does not block on it at once.
    m_frameArrived.notify_all();
}

bool SampleGrabberCallback::IsFrameNew() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_newFrame;
}

int SampleGrabberCallback::MismatchCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_mismatches;
}

bool SampleGrabberCallback::WaitForFrame(std::unique_lock<std::mutex>& lock, Clock& clock, int timeoutMs)
{
    // A fixed end time, so that wake-ups without a frame do not extend the wait.
    const int64_t deadline = clock.NowMicros() + static_cast<int64_t>(timeoutMs) * 1000;
    while (!m_newFrame) {
        if (!clock.WaitUntil(lock, m_frameArrived, deadline) && !m_newFrame)
            return false;
    }
    return true;
}
