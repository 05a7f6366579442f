#pragma once

#include "platform/CaptureStream.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

class Clock;

// Hands frames from a device's streaming thread to the GUI thread. It keeps
// at most one unread frame: the first one after the last read; frames that
// arrive while it waits are dropped, so nothing is overwritten during a read.
class SampleGrabberCallback final : public FrameSink {
public:
    SampleGrabberCallback() = default;

    // Expected frame size; only the first call has an effect.
    void SetupBuffer(int width, int height);

    void OnFrame(const uint8_t* data, int width, int height, int bytesPerLine) override;

    bool IsFrameNew() const;
    // Waits up to timeoutMs on `clock` for an unread frame and copies it
    // through `copy(buffer)`; false, nothing copied, when none came.
    template <typename Copy> bool TakeFrame(Clock& clock, int timeoutMs, Copy&& copy);

    // Frames refused because their size differed from the expected one.
    int MismatchCount() const;

private:
    bool WaitForFrame(std::unique_lock<std::mutex>& lock, Clock& clock, int timeoutMs);

    mutable std::mutex m_mutex;
    std::condition_variable m_frameArrived;
    std::vector<uint8_t> m_buffer; // compact rows, as delivered otherwise
    int m_width = 0;
    int m_height = 0;
    bool m_bufferReady = false;
    bool m_newFrame = false;
    int m_mismatches = 0;
};

template <typename Copy> bool SampleGrabberCallback::TakeFrame(Clock& clock, int timeoutMs, Copy&& copy)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!WaitForFrame(lock, clock, timeoutMs))
        return false;
    copy(m_buffer.data(), m_width, m_height);
    m_newFrame = false;
    return true;
}
