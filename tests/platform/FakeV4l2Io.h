#pragma once

#include "platform/V4l2Io.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <linux/videodev2.h>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

// A scripted video device node answering the calls of the capture backend.
struct FakeV4l2Node {
    std::string card = "Fake card";
    uint32_t capabilities = 0; // V4L2_CAP_* of the whole device
    uint32_t deviceCaps = 0;   // of this node, used with V4L2_CAP_DEVICE_CAPS
    bool failOpen = false;
    // fourcc -> frame size records (index filled in by the fake)
    std::vector<std::pair<uint32_t, std::vector<struct v4l2_frmsizeenum>>> formats;
    std::set<std::tuple<uint32_t, uint32_t, uint32_t>> exact; // sizes TRY_FMT leaves unchanged
    uint32_t width = 640;
    uint32_t height = 480;
    uint32_t pixelformat = 0;
    uint32_t rowAlign = 1; // bytesperline of RGB frames padded to this
    struct Control {
        int minimum, maximum, step, defaultValue, value;
        bool disabled;
    };
    std::map<uint32_t, Control> controls;
    bool failReqbufs = false;

    // A capture node that streams frames of the given format and size.
    static FakeV4l2Node Streaming(const std::string& card, uint32_t fourcc, uint32_t width, uint32_t height)
    {
        FakeV4l2Node node;
        node.card = card;
        node.capabilities = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
        node.pixelformat = fourcc;
        node.width = width;
        node.height = height;
        return node;
    }
};

class FakeV4l2Io final : public V4l2Io {
public:
    void AddNode(const std::string& path, FakeV4l2Node node);

    std::vector<std::string> ListNodes() override;
    int Open(const std::string& path) override;
    void Close(int fd) override;
    int Ioctl(int fd, unsigned long request, void* arg) override;
    void* Map(int fd, std::size_t length, off_t offset) override;
    void Unmap(void* address, std::size_t length) override;
    bool WaitReadable(int fd, int timeoutMs) override;
    void Interrupt(int fd) override;

    // Fills the next queued buffer of the node's stream with `fill` and makes
    // it ready; false when no buffer is queued.
    bool PushFrame(const std::string& path, uint8_t fill);
    // Makes every further dequeue fail as an unplugged device does.
    void Unplug(const std::string& path);

    FakeV4l2Node& Node(const std::string& path) { return m_nodes.at(path); }
    std::vector<std::pair<uint32_t, int>> ControlWrites(const std::string& path);
    int OpenFds() const;
    int Mapped() const;
    std::vector<unsigned long> Requests(const std::string& path);

private:
    struct Stream {
        std::vector<std::vector<uint8_t>> buffers;
        std::deque<uint32_t> queued;
        std::deque<uint32_t> done;
        bool on = false;
        bool unplugged = false;
        bool interrupted = false;
    };

    int HandleLocked(const std::string& path, unsigned long request, void* arg);

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<std::string, FakeV4l2Node> m_nodes;
    std::map<int, std::string> m_fds;
    std::map<std::string, Stream> m_streams;
    std::map<std::string, std::vector<std::pair<uint32_t, int>>> m_controlWrites;
    std::map<std::string, std::vector<unsigned long>> m_requests;
    int m_nextFd = 10;
    int m_mapped = 0;
};
