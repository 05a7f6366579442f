#pragma once

#include "platform/CaptureBackend.h"

#include <mutex>
#include <string>
#include <vector>

class V4l2Io;

// Capture devices of the video device interface: every node that captures
// video and streams, named by its card name.
class V4l2CaptureBackend final : public CaptureBackend {
public:
    explicit V4l2CaptureBackend(V4l2Io& io);

    std::vector<std::string> ListDevices() override;
    std::unique_ptr<CaptureStream> Open(int index) override;

private:
    V4l2Io& m_io;
    std::mutex m_mutex;               // a worker may list while the GUI opens
    std::vector<std::string> m_paths; // of the last listing
};
