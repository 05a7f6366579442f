/*
 * Plays the part of video device nodes in memory, so capture code written against V4l2Io runs
 * without hardware. Calls made through a descriptor are resolved to a path, and the path selects
 * the node's script, its stream state and its logs, so descriptors opened on the same path share
 * one stream. A buffer index travels from QBUF into the queued list, through PushFrame into the
 * done list, and out again through DQBUF. One mutex guards all of that state, and one condition
 * variable wakes WaitReadable when a frame, an unplug or an interrupt arrives.
 */
#include "FakeV4l2Io.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <linux/videodev2.h>

namespace {
// QUERYBUF hands out index * BufferStride and Map divides by it to get the index back: buffer 2
// has offset 33554432, and 33554432 / 16777216 is 2 again.
constexpr uint32_t BufferStride = 1u << 24; // offsets of the fake's buffers
}

// Replaces the script of a path that is already known, but leaves its stream state and logs as
// they were.
void FakeV4l2Io::AddNode(const std::string& path, FakeV4l2Node node)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_nodes[path] = std::move(node);
}

std::vector<std::string> FakeV4l2Io::ListNodes()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::string> paths;
    // The map is sorted by path as text, so "/dev/video10" would come before "/dev/video2".
    for (const auto& node : m_nodes)
        paths.push_back(node.first);
    return paths;
}

int FakeV4l2Io::Open(const std::string& path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_nodes.find(path);
    if (it == m_nodes.end() || it->second.failOpen)
        return -1;
    // Numbers only count up and are not handed out again after Close, so a stale descriptor cannot
    // reach a node opened later.
    const int fd = m_nextFd++;
    m_fds[fd] = path;
    return fd;
}

void FakeV4l2Io::Close(int fd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Only the descriptor goes. Buffers, queues and logs belong to the path and outlive it; an
    // unknown fd is ignored.
    m_fds.erase(fd);
}

int FakeV4l2Io::Ioctl(int fd, unsigned long request, void* arg)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_fds.find(fd);
    if (it == m_fds.end()) {
        errno = EBADF;
        return -1;
    }
    // Logged before it is handled, so Requests also shows the calls that were refused.
    m_requests[it->second].push_back(request);
    return HandleLocked(it->second, request, arg);
}

// Expects m_mutex to be held by the caller, as the lock is not recursive. The lookup of the node
// cannot miss, because Open only records paths found in m_nodes and nodes are not removed.
int FakeV4l2Io::HandleLocked(const std::string& path, unsigned long request, void* arg)
{
    FakeV4l2Node& node = m_nodes.at(path);
    Stream& stream = m_streams[path];
    const auto fail = [](int error) {
        errno = error;
        return -1;
    };
    switch (request) {
    case VIDIOC_QUERYCAP: {
        auto* cap = static_cast<v4l2_capability*>(arg);
        // Copies at most the 32 bytes of the card field and adds no terminator. A shorter name
        // leaves the remaining bytes as the caller passed them, and a longer one fills the field
        // completely.
        std::memcpy(cap->card, node.card.data(), std::min(node.card.size(), sizeof cap->card));
        cap->capabilities = node.capabilities;
        cap->device_caps = node.deviceCaps;
        return 0;
    }
    case VIDIOC_ENUM_FMT: {
        auto* desc = static_cast<v4l2_fmtdesc*>(arg);
        // The caller counts the index up from 0, and EINVAL is how it learns that the list has
        // ended.
        if (desc->index >= node.formats.size())
            return fail(EINVAL);
        desc->pixelformat = node.formats[desc->index].first;
        return 0;
    }
    case VIDIOC_ENUM_FRAMESIZES: {
        auto* size = static_cast<v4l2_frmsizeenum*>(arg);
        for (const auto& format : node.formats) {
            if (format.first != size->pixel_format)
                continue;
            if (size->index >= format.second.size())
                return fail(EINVAL);
            // The assignment below overwrites the caller's whole struct with the scripted record,
            // so the requested index is kept aside and written back together with the pixel
            // format.
            const uint32_t index = size->index;
            *size = format.second[index];
            size->index = index;
            size->pixel_format = format.first;
            return 0;
        }
        return fail(EINVAL);
    }
    case VIDIOC_G_FMT: {
        auto* format = static_cast<v4l2_format*>(arg);
        format->fmt.pix.width = node.width;
        format->fmt.pix.height = node.height;
        format->fmt.pix.pixelformat = node.pixelformat;
        const uint32_t row = node.width * 3;
        // Rounds up to the next multiple of rowAlign, which must not be 0. With a width of 1366
        // and an alignment of 4, 4098 becomes (4098 + 3) / 4 * 4 = 4100.
        format->fmt.pix.bytesperline = (row + node.rowAlign - 1) / node.rowAlign * node.rowAlign;
        return 0;
    }
    case VIDIOC_TRY_FMT:
    case VIDIOC_S_FMT: {
        auto* format = static_cast<v4l2_format*>(arg);
        auto& pix = format->fmt.pix;
        const bool rgb = pix.pixelformat == v4l2_fourcc('R', 'G', 'B', '3');
        // RGB stands for the library's conversion: any size the device has
        // in some format, or the size it runs at.
        bool known = node.exact.count({pix.width, pix.height, pix.pixelformat}) != 0;
        for (const auto& entry : node.exact)
            known = known || (rgb && std::get<0>(entry) == pix.width && std::get<1>(entry) == pix.height);
        known = known || (rgb && pix.width == node.width && pix.height == node.height);
        // An unsupported size is no error here: the call succeeds with the size replaced, so the
        // caller has to compare what comes back with what it asked for.
        if (!known) {
            pix.width = node.width; // adjusted to what it does now
            pix.height = node.height;
        }
        if (request == VIDIOC_S_FMT) {
            // The format is fixed while streaming, since the buffers were sized for it; the node's
            // own values are still untouched at this point.
            if (stream.on)
                return fail(EBUSY);
            node.width = pix.width;
            node.height = pix.height;
            node.pixelformat = pix.pixelformat;
            const uint32_t row = pix.width * 3;
            pix.bytesperline = rgb ? (row + node.rowAlign - 1) / node.rowAlign * node.rowAlign : pix.width * 2;
        }
        return 0;
    }
    case VIDIOC_QUERYCTRL: {
        auto* query = static_cast<v4l2_queryctrl*>(arg);
        auto it = node.controls.find(query->id);
        if (it == node.controls.end())
            return fail(EINVAL);
        query->minimum = it->second.minimum;
        query->maximum = it->second.maximum;
        query->step = it->second.step;
        query->default_value = it->second.defaultValue;
        // A disabled control is still found and described; only the flag tells the caller not to
        // use it.
        query->flags = it->second.disabled ? V4L2_CTRL_FLAG_DISABLED : 0;
        return 0;
    }
    case VIDIOC_G_CTRL:
    case VIDIOC_S_CTRL: {
        auto* control = static_cast<v4l2_control*>(arg);
        auto it = node.controls.find(control->id);
        if (it == node.controls.end())
            return fail(EINVAL);
        if (request == VIDIOC_G_CTRL) {
            control->value = it->second.value;
        } else {
            it->second.value = control->value;
            // Writes are logged in order across all controls of the node, which lets a test check
            // that an automatic switch was set before its value.
            m_controlWrites[path].emplace_back(control->id, control->value);
        }
        return 0;
    }
    case VIDIOC_REQBUFS: {
        auto* req = static_cast<v4l2_requestbuffers*>(arg);
        if (node.failReqbufs)
            return fail(ENOMEM);
        // Every request starts over: earlier buffers are released, which invalidates pointers Map
        // gave out for them, and both queues are emptied. A count of 0 leaves no buffers at all.
        stream.buffers.assign(req->count, std::vector<uint8_t>());
        stream.queued.clear();
        stream.done.clear();
        // Sized from the node's current width and height, so the format has to be set before
        // buffers are requested.
        for (auto& buffer : stream.buffers)
            buffer.assign(((node.width * 3 + node.rowAlign - 1) / node.rowAlign * node.rowAlign) * node.height, 0);
        return 0;
    }
    case VIDIOC_QUERYBUF: {
        auto* buffer = static_cast<v4l2_buffer*>(arg);
        if (buffer->index >= stream.buffers.size())
            return fail(EINVAL);
        // Map accepts only this exact length for the buffer.
        buffer->length = static_cast<uint32_t>(stream.buffers[buffer->index].size());
        buffer->m.offset = buffer->index * BufferStride;
        return 0;
    }
    case VIDIOC_QBUF: {
        auto* buffer = static_cast<v4l2_buffer*>(arg);
        if (buffer->index >= stream.buffers.size())
            return fail(EINVAL);
        stream.queued.push_back(buffer->index);
        return 0;
    }
    case VIDIOC_DQBUF: {
        auto* buffer = static_cast<v4l2_buffer*>(arg);
        // Checked before the done list, so an unplugged node reports ENODEV even if finished
        // frames are still waiting.
        if (stream.unplugged)
            return fail(ENODEV);
        // An empty list answers at once with EAGAIN; the blocking is left to WaitReadable.
        if (stream.done.empty())
            return fail(EAGAIN);
        buffer->index = stream.done.front();
        buffer->bytesused = static_cast<uint32_t>(stream.buffers[buffer->index].size());
        stream.done.pop_front();
        return 0;
    }
    case VIDIOC_STREAMON:
        stream.on = true;
        return 0;
    case VIDIOC_STREAMOFF:
        stream.on = false;
        // Buffers stay allocated and mapped pointers stay valid, but each buffer has to be queued
        // again before the next PushFrame can fill it.
        stream.queued.clear();
        stream.done.clear();
        return 0;
    default:
        return fail(ENOTTY);
    }
}

// Returns a pointer straight into the stream's own storage, so bytes written by PushFrame are seen
// through it without a copy. The fd must be open, as at() throws otherwise.
void* FakeV4l2Io::Map(int fd, std::size_t length, off_t offset)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Stream& stream = m_streams[m_fds.at(fd)];
    const auto index = static_cast<std::size_t>(offset / BufferStride);
    if (index >= stream.buffers.size() || stream.buffers[index].size() != length)
        return nullptr;
    ++m_mapped;
    return stream.buffers[index].data();
}

void FakeV4l2Io::Unmap(void*, std::size_t)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Releases no memory, because the stream owns it. The count only shows whether maps and unmaps
    // balance.
    --m_mapped;
}

// Returns true for an unplugged node as well, so that the caller goes on to DQBUF and receives
// ENODEV there. An interrupt yields false only if no frame is ready and the node is still plugged
// in.
bool FakeV4l2Io::WaitReadable(int fd, int)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    Stream& stream = m_streams[m_fds.at(fd)];
    // Blocks until something happens: the fake has no time to wait out.
    m_changed.wait(lock, [&] { return !stream.done.empty() || stream.unplugged || stream.interrupted; });
    // The flag stays set until a wait consumes it, so an Interrupt that comes before the wait is
    // not lost.
    stream.interrupted = false;
    return !stream.done.empty() || stream.unplugged;
}

void FakeV4l2Io::Interrupt(int fd)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_streams[m_fds.at(fd)].interrupted = true;
    }
    // Waiters of all nodes share the one condition variable, so all are woken and each checks its
    // own stream again.
    m_changed.notify_all();
}

bool FakeV4l2Io::PushFrame(const std::string& path, uint8_t fill)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Stream& stream = m_streams[path];
        // Also refuses while the stream is off, even if buffers are already queued.
        if (!stream.on || stream.queued.empty())
            return false;
        const uint32_t index = stream.queued.front();
        stream.queued.pop_front();
        // Fills the whole buffer, row padding included.
        std::memset(stream.buffers[index].data(), fill, stream.buffers[index].size());
        stream.done.push_back(index);
    }
    m_changed.notify_all();
    return true;
}

void FakeV4l2Io::Unplug(const std::string& path)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Nothing sets this back, so the path stays unplugged for the life of the fake.
        m_streams[path].unplugged = true;
    }
    m_changed.notify_all();
}

std::vector<std::pair<uint32_t, int>> FakeV4l2Io::ControlWrites(const std::string& path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Returns a copy made under the lock, so the caller can inspect it while the stream goes on; a
    // path without writes gives an empty list.
    return m_controlWrites[path];
}

int FakeV4l2Io::OpenFds() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_fds.size());
}

int FakeV4l2Io::Mapped() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_mapped;
}

std::vector<unsigned long> FakeV4l2Io::Requests(const std::string& path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests[path];
}
