#include "camera/CaptureDevice.h"

CaptureDevice::~CaptureDevice()
{
    // The streaming thread writes into the callback: it must have stopped
    // before the callback and its buffer go.
    if (m_stream)
        m_stream->Stop();
    m_stream.reset();
}

bool CaptureDevice::Start(int index, std::string name, std::unique_ptr<CaptureStream> stream)
{
    if (m_ready || !stream)
        return false;
    m_index = index;
    m_name = std::move(name);
    const CaptureFormat format = stream->CurrentFormat();
    if (format.width <= 0 || format.height <= 0)
        return false;
    m_width = format.width;
    m_height = format.height;
    m_callback.SetupBuffer(m_width, m_height);
    m_stream = std::move(stream);
    if (!m_stream->Start(m_callback)) {
        m_stream.reset();
        return false;
    }
    m_ready = true;
    return true;
}
