/*
 * Runs one opened capture node through V4l2Io: formats and sizes, picture controls, and a stream
 * of RGB frames. Start fixes the format, maps and queues the buffers, turns streaming on and then
 * launches a thread that loops in Stream: wait, dequeue, hand the frame to the sink, queue the
 * buffer again. The frame geometry and buffer list are set before that thread starts and torn down
 * after Stop has joined it, so they need no lock; the atomic stop flag is what ends the loop.
 */
#include "platform/V4l2CaptureStream.h"

#include "platform/CaptureFourccs.h"
#include "platform/V4l2Controls.h"
#include "platform/V4l2Io.h"

#include <cerrno>
#include <cstring>
#include <linux/videodev2.h>

namespace {

v4l2_format CaptureFormatRecord()
{
    v4l2_format format;
    std::memset(&format, 0, sizeof format);
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    return format;
}

} // namespace

// Takes over the descriptor, which the destructor closes; io is kept by reference and must outlive
// the stream.
V4l2CaptureStream::V4l2CaptureStream(V4l2Io& io, int fd) : m_io(io), m_fd(fd)
{}

V4l2CaptureStream::~V4l2CaptureStream()
{
    // The thread and the mappings depend on the descriptor, so both must be gone before it is
    // closed.
    Stop();
    m_io.Close(m_fd);
}

CaptureFormat V4l2CaptureStream::CurrentFormat()
{
    v4l2_format format = CaptureFormatRecord();
    if (m_io.Ioctl(m_fd, VIDIOC_G_FMT, &format) != 0)
        return {};
    return {static_cast<int>(format.fmt.pix.width), static_cast<int>(format.fmt.pix.height),
            format.fmt.pix.pixelformat};
}

bool V4l2CaptureStream::TrySetFormat(int width, int height, uint32_t fourcc)
{
    // The mapped buffers are sized for the running format, so it cannot change while streaming.
    if (m_streaming || width <= 0 || height <= 0)
        return false;
    v4l2_format format = CaptureFormatRecord();
    format.fmt.pix.width = static_cast<uint32_t>(width);
    format.fmt.pix.height = static_cast<uint32_t>(height);
    format.fmt.pix.pixelformat = fourcc;
    format.fmt.pix.field = V4L2_FIELD_ANY;
    // The device adjusts what it cannot do: only an unchanged answer counts.
    if (m_io.Ioctl(m_fd, VIDIOC_TRY_FMT, &format) != 0 || format.fmt.pix.width != static_cast<uint32_t>(width) ||
        format.fmt.pix.height != static_cast<uint32_t>(height) || format.fmt.pix.pixelformat != fourcc)
        return false;
    // VIDIOC_TRY_FMT changes nothing in the device, so a size refused above leaves the earlier
    // format in force.
    return m_io.Ioctl(m_fd, VIDIOC_S_FMT, &format) == 0;
}

std::vector<CaptureCapability> V4l2CaptureStream::Capabilities()
{
    std::vector<CaptureCapability> caps;
    // The driver gives no count; the loop asks for index 0, 1, 2 and so on until one is refused.
    // With two formats, index 2 ends it.
    for (uint32_t i = 0;; ++i) {
        v4l2_fmtdesc desc;
        std::memset(&desc, 0, sizeof desc);
        desc.index = i;
        desc.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (m_io.Ioctl(m_fd, VIDIOC_ENUM_FMT, &desc) != 0)
            break;
        for (uint32_t j = 0;; ++j) {
            v4l2_frmsizeenum size;
            std::memset(&size, 0, sizeof size);
            size.index = j;
            size.pixel_format = desc.pixelformat;
            // A refusal here ends only this format's sizes; the outer loop goes on with the next
            // format.
            if (m_io.Ioctl(m_fd, VIDIOC_ENUM_FRAMESIZES, &size) != 0)
                break;
            CaptureCapability cap;
            cap.fourcc = desc.pixelformat;
            if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
                cap.minWidth = cap.maxWidth = static_cast<int>(size.discrete.width);
                cap.minHeight = cap.maxHeight = static_cast<int>(size.discrete.height);
                // Minimum and maximum are equal for a discrete size, so the step of 1 never yields
                // a second size.
                cap.stepWidth = cap.stepHeight = 1;
                caps.push_back(cap);
                continue;
            }
            const v4l2_frmsize_stepwise& s = size.stepwise;
            cap.minWidth = static_cast<int>(s.min_width);
            cap.maxWidth = static_cast<int>(s.max_width);
            cap.minHeight = static_cast<int>(s.min_height);
            cap.maxHeight = static_cast<int>(s.max_height);
            // A continuous range allows every size between its limits, which is a step of 1;
            // otherwise the driver's own steps count.
            const bool continuous = size.type == V4L2_FRMSIZE_TYPE_CONTINUOUS;
            cap.stepWidth = continuous ? 1 : static_cast<int>(s.step_width);
            cap.stepHeight = continuous ? 1 : static_cast<int>(s.step_height);
            caps.push_back(cap);
            break; // a range is the only entry of its format
        }
    }
    return caps;
}

// Unlike TrySetFormat, this accepts a size the device has adjusted and insists only on the pixel
// format. The members therefore come from the answer, not from the arguments.
bool V4l2CaptureStream::SetRgbFormat(int width, int height)
{
    v4l2_format format = CaptureFormatRecord();
    format.fmt.pix.width = static_cast<uint32_t>(width);
    format.fmt.pix.height = static_cast<uint32_t>(height);
    format.fmt.pix.pixelformat = CaptureFourccs::Rgb24;
    format.fmt.pix.field = V4L2_FIELD_ANY;
    if (m_io.Ioctl(m_fd, VIDIOC_S_FMT, &format) != 0 || format.fmt.pix.pixelformat != CaptureFourccs::Rgb24)
        return false;
    m_width = static_cast<int>(format.fmt.pix.width);
    m_height = static_cast<int>(format.fmt.pix.height);
    m_bytesPerLine = static_cast<int>(format.fmt.pix.bytesperline);
    // A row holds at least three bytes a pixel: at width 640, a reported length of 0 becomes 1920.
    // Larger values are kept, since rows may be padded.
    if (m_bytesPerLine < m_width * 3)
        m_bytesPerLine = m_width * 3;
    return m_width > 0 && m_height > 0;
}

bool V4l2CaptureStream::Start(FrameSink& sink)
{
    if (m_streaming)
        return false;
    // The size chosen earlier through TrySetFormat is kept; only its pixel format gives way to
    // RGB.
    const CaptureFormat current = CurrentFormat();
    if (!SetRgbFormat(current.width, current.height))
        return false;

    v4l2_requestbuffers request;
    std::memset(&request, 0, sizeof request);
    request.count = BufferCount;
    request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    request.memory = V4L2_MEMORY_MMAP;
    // The driver writes back how many buffers it granted, which may differ from BufferCount, so
    // the loop below goes by its answer.
    if (m_io.Ioctl(m_fd, VIDIOC_REQBUFS, &request) != 0 || request.count == 0)
        return false;
    for (uint32_t i = 0; i < request.count; ++i) {
        v4l2_buffer buffer;
        std::memset(&buffer, 0, sizeof buffer);
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        buffer.index = i;
        // The query fills in the length and offset that Map needs; the same record then queues the
        // buffer.
        if (m_io.Ioctl(m_fd, VIDIOC_QUERYBUF, &buffer) != 0) {
            ReleaseBuffers();
            return false;
        }
        void* address = m_io.Map(m_fd, buffer.length, static_cast<off_t>(buffer.m.offset));
        if (address == nullptr || m_io.Ioctl(m_fd, VIDIOC_QBUF, &buffer) != 0) {
            // This mapping is not in m_buffers yet, so ReleaseBuffers would miss it; the earlier
            // ones are freed there.
            if (address != nullptr)
                m_io.Unmap(address, buffer.length);
            ReleaseBuffers();
            return false;
        }
        // Pushed in index order, so a position in m_buffers equals the driver's buffer index, as
        // Stream relies on.
        m_buffers.push_back({address, buffer.length});
    }
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (m_io.Ioctl(m_fd, VIDIOC_STREAMON, &type) != 0) {
        ReleaseBuffers();
        return false;
    }
    m_streaming = true;
    m_stop = false;
    // The sink is captured by reference and must stay alive until Stop has returned.
    m_thread = std::thread([this, &sink] { Stream(sink); });
    return true;
}

void V4l2CaptureStream::Stream(FrameSink& sink)
{
    // The least a whole frame occupies: 1920 bytes a row times 480 rows is 921600.
    const std::size_t frameBytes = static_cast<std::size_t>(m_bytesPerLine) * static_cast<std::size_t>(m_height);
    while (!m_stop.load(std::memory_order_acquire)) {
        // Waits at most PollMs, so the stop flag is looked at again even when no frame comes.
        if (!m_io.WaitReadable(m_fd, PollMs))
            continue;
        v4l2_buffer buffer;
        std::memset(&buffer, 0, sizeof buffer);
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        if (m_io.Ioctl(m_fd, VIDIOC_DQBUF, &buffer) != 0) {
            // Nothing was dequeued in these cases, so there is no buffer to give back.
            if (errno == EAGAIN || errno == EINTR)
                continue;
            break; // unplugged: the stream just ends
        }
        // Short or damaged frames are not shown to the sink, but their buffer is still queued
        // again below; otherwise the driver would run out of buffers.
        if (buffer.index < m_buffers.size() && buffer.bytesused >= frameBytes &&
            (buffer.flags & V4L2_BUF_FLAG_ERROR) == 0)
            sink.OnFrame(static_cast<const uint8_t*>(m_buffers[buffer.index].address), m_width, m_height,
                         m_bytesPerLine);
        // From here the driver may overwrite the buffer, so the sink's pointer is good only during
        // OnFrame.
        if (m_io.Ioctl(m_fd, VIDIOC_QBUF, &buffer) != 0)
            break;
    }
}

void V4l2CaptureStream::Stop()
{
    // Makes a second call harmless, such as the destructor's after an explicit Stop. The flag
    // stays set when the thread ends by itself, so Stop still joins it and frees the buffers.
    if (!m_streaming)
        return;
    // Set before the interrupt, so that a thread woken by it finds the flag already raised.
    m_stop.store(true, std::memory_order_release);
    m_io.Interrupt(m_fd);
    // The thread reads from the mappings, so it must have ended before they are released.
    if (m_thread.joinable())
        m_thread.join();
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    m_io.Ioctl(m_fd, VIDIOC_STREAMOFF, &type);
    ReleaseBuffers();
    m_streaming = false;
}

// Also undoes a Start that failed halfway. Mappings go first, because a driver may refuse to free
// buffers that are still mapped; a request for zero buffers then frees them.
void V4l2CaptureStream::ReleaseBuffers()
{
    for (const Buffer& buffer : m_buffers)
        m_io.Unmap(buffer.address, buffer.length);
    m_buffers.clear();
    v4l2_requestbuffers request;
    std::memset(&request, 0, sizeof request);
    request.count = 0;
    request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    request.memory = V4L2_MEMORY_MMAP;
    m_io.Ioctl(m_fd, VIDIOC_REQBUFS, &request);
}

namespace {

// Leaves value untouched on failure; a control the driver marks as disabled counts as absent.
bool ReadControl(V4l2Io& io, int fd, uint32_t id, v4l2_queryctrl& query, int& value)
{
    std::memset(&query, 0, sizeof query);
    query.id = id;
    if (io.Ioctl(fd, VIDIOC_QUERYCTRL, &query) != 0 || (query.flags & V4L2_CTRL_FLAG_DISABLED) != 0)
        return false;
    v4l2_control control{id, 0};
    if (io.Ioctl(fd, VIDIOC_G_CTRL, &control) != 0)
        return false;
    value = control.value;
    return true;
}

} // namespace

bool V4l2CaptureStream::GetControl(int property, CaptureControl& control)
{
    const V4l2Control mapping = V4l2Controls::ForProperty(property);
    if (mapping.id == 0)
        return false;
    v4l2_queryctrl query;
    int value = 0;
    if (!ReadControl(m_io, m_fd, mapping.id, query, value))
        return false;
    // Copied before the automatic control is read, since that call overwrites query.
    control.minimum = query.minimum;
    control.maximum = query.maximum;
    control.step = query.step;
    control.defaultValue = query.default_value;
    control.value = value;
    control.flags = 2;
    int automatic = 0;
    // Flags are 1 while the device sets the value itself and 2 while it is set by hand. A missing
    // or unreadable automatic control leaves 2.
    if (mapping.autoId != 0 && ReadControl(m_io, m_fd, mapping.autoId, query, automatic) && automatic != 0)
        control.flags = 1;
    return true;
}

bool V4l2CaptureStream::SetControl(int property, int value, int flags)
{
    const V4l2Control mapping = V4l2Controls::ForProperty(property);
    if (mapping.id == 0)
        return false;
    v4l2_queryctrl query;
    int current = 0;
    // The automatic mode is switched before the value is written, as a driver may refuse or
    // override a manual value while it is on. If the device lacks the switch, the value is written
    // directly.
    if (mapping.autoId != 0 && ReadControl(m_io, m_fd, mapping.autoId, query, current)) {
        v4l2_control automatic{mapping.autoId, flags == 1 ? 1 : 0};
        if (m_io.Ioctl(m_fd, VIDIOC_S_CTRL, &automatic) != 0)
            return false;
        if (flags == 1)
            return true; // the device picks the value itself
    }
    v4l2_control control{mapping.id, value};
    return m_io.Ioctl(m_fd, VIDIOC_S_CTRL, &control) == 0;
}
