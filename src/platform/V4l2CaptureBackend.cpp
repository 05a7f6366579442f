/*
 * Finds video devices that can capture by streaming and opens one by its position in the last
 * listing. ListDevices rebuilds m_paths in step with the names it returns, and Open looks the
 * index up there, so a listing must come first. A mutex keeps the two from running at once.
 */
#include "platform/V4l2CaptureBackend.h"

#include "platform/V4l2CaptureStream.h"
#include "platform/V4l2Io.h"

#include <cstring>
#include <linux/videodev2.h>

V4l2CaptureBackend::V4l2CaptureBackend(V4l2Io& io) : m_io(io)
{}

std::vector<std::string> V4l2CaptureBackend::ListDevices()
{
    std::vector<std::string> names;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_paths.clear();
    for (const std::string& path : m_io.ListNodes()) {
        const int fd = m_io.Open(path);
        if (fd < 0)
            continue;
        v4l2_capability cap;
        std::memset(&cap, 0, sizeof cap);
        if (m_io.Ioctl(fd, VIDIOC_QUERYCAP, &cap) == 0) {
            // A node of a multi-node device describes itself in device_caps.
            const uint32_t caps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) != 0 ? cap.device_caps : cap.capabilities;
            if ((caps & V4L2_CAP_VIDEO_CAPTURE) != 0 && (caps & V4L2_CAP_STREAMING) != 0) {
                const char* card = reinterpret_cast<const char*>(cap.card);
                // The card name may fill its array without a terminating zero, so its length is
                // bounded.
                names.emplace_back(card, strnlen(card, sizeof cap.card));
                // Added together with the name, so both lists share one index even when nodes are
                // skipped.
                m_paths.push_back(path);
            }
        }
        m_io.Close(fd);
    }
    return names;
}

std::unique_ptr<CaptureStream> V4l2CaptureBackend::Open(int index)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Before the first listing m_paths is empty and every index is refused.
    if (index < 0 || index >= static_cast<int>(m_paths.size()))
        return nullptr;
    const int fd = m_io.Open(m_paths[static_cast<std::size_t>(index)]);
    if (fd < 0)
        return nullptr;
    return std::make_unique<V4l2CaptureStream>(m_io, fd);
}
