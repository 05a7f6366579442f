#pragma once

#include "camera/SampleGrabberCallback.h"
#include "platform/CaptureStream.h"

#include <memory>
#include <string>

// One device slot of the capture layer: the opened stream, its frame
// hand-over and the frame size it delivers. A new size needs a fresh object.
class CaptureDevice {
public:
    CaptureDevice() = default;
    ~CaptureDevice();
    CaptureDevice(const CaptureDevice&) = delete;
    CaptureDevice& operator=(const CaptureDevice&) = delete;

    // Takes the stream, fixes the frame size and starts streaming.
    bool Start(int index, std::string name, std::unique_ptr<CaptureStream> stream);

    bool IsReady() const { return m_ready; }
    int GetIndex() const { return m_index; }
    int GetWidth() const { return m_ready ? m_width : 0; }
    int GetHeight() const { return m_ready ? m_height : 0; }
    int GetFrameBytes() const { return m_ready ? m_width * m_height * 3 : 0; }
    const std::string& GetName() const { return m_name; }
    CaptureStream* GetStream() { return m_stream.get(); }
    SampleGrabberCallback& GetCallback() { return m_callback; }

private:
    int m_index = -1;
    std::string m_name;
    int m_width = 0;
    int m_height = 0;
    bool m_ready = false;
    SampleGrabberCallback m_callback;
    std::unique_ptr<CaptureStream> m_stream;
};
