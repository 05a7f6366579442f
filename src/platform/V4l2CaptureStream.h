#pragma once

#include "platform/CaptureStream.h"

#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

class V4l2Io;

// One opened video device node. Frames are asked for as 24-bit RGB (the
// device library converts other formats) and streamed through mapped
// buffers on a thread of the stream's own.
class V4l2CaptureStream final : public CaptureStream {
public:
    static constexpr int BufferCount = 4;
    static constexpr int PollMs = 100;

    V4l2CaptureStream(V4l2Io& io, int fd);
    ~V4l2CaptureStream() override;
    V4l2CaptureStream(const V4l2CaptureStream&) = delete;
    V4l2CaptureStream& operator=(const V4l2CaptureStream&) = delete;

    CaptureFormat CurrentFormat() override;
    bool TrySetFormat(int width, int height, uint32_t fourcc) override;
    std::vector<CaptureCapability> Capabilities() override;
    FrameLayout Layout() const override { return {}; }
    bool Start(FrameSink& sink) override;
    void Stop() override;
    bool GetControl(int property, CaptureControl& control) override;
    bool SetControl(int property, int value, int flags) override;

private:
    struct Buffer {
        void* address = nullptr;
        std::size_t length = 0;
    };

    bool SetRgbFormat(int width, int height);
    void ReleaseBuffers();
    void Stream(FrameSink& sink);

    V4l2Io& m_io;
    int m_fd;
    int m_width = 0;
    int m_height = 0;
    int m_bytesPerLine = 0;
    std::vector<Buffer> m_buffers;
    std::atomic<bool> m_stop{false};
    bool m_streaming = false;
    std::thread m_thread;
};
