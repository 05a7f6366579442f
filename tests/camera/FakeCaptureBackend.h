#pragma once

#include "platform/CaptureBackend.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

class Clock;

// Script of one fake capture device.
struct FakeDeviceScript {
    std::string name = "Fake camera";
    CaptureFormat defaultFormat{640, 480, MakeFourcc('Y', 'U', 'Y', 'V')};
    // Sizes and formats TrySetFormat accepts exactly; empty: none.
    std::set<std::tuple<int, int, uint32_t>> accepted;
    std::vector<CaptureCapability> capabilities;
    std::map<int, CaptureControl> controls;
    FrameLayout layout{true, true};
    int rowAlign = 1;         // rows padded to a multiple of this many bytes
    int64_t periodMicros = 0; // producer thread pacing; 0: frames only by Emit
    bool failOpen = false;
    CaptureFormat deliverSize;                  // frames of this size instead, when set
    std::set<std::pair<int, int>> refusedSizes; // streaming fails at these sizes
    int fill = -1;                              // 0..255: every byte of a frame, else the pattern
};

// What a fake device has been asked and has done; shared by the backend and
// the streams opened on it, read by the tests.
struct FakeDeviceState {
    std::mutex mutex;
    FakeDeviceScript script;
    bool unplugged = false;
    int opens = 0;
    int running = 0; // streams started and not stopped
    std::vector<std::tuple<int, int, uint32_t>> tried;
    std::vector<std::tuple<int, int, int>> controlWrites; // property, value, flags
    std::atomic<int> framesDelivered{0};
};

// A capture backend whose devices are scripted in the test. Each frame holds,
// in every pixel of the device's own byte order, (frame number, x, y) low
// bytes, or the script's fill byte everywhere.
class FakeCaptureBackend final : public CaptureBackend {
public:
    explicit FakeCaptureBackend(Clock& clock);
    ~FakeCaptureBackend() override;

    std::shared_ptr<FakeDeviceState> AddDevice(FakeDeviceScript script);
    void Unplug(int index);

    std::vector<std::string> ListDevices() override;
    std::unique_ptr<CaptureStream> Open(int index) override;

    // Delivers one frame now, on the caller's thread, to every running
    // stream of device `index`.
    void Emit(int index);

private:
    class Stream;
    std::vector<std::shared_ptr<FakeDeviceState>> Present();

    Clock& m_clock;
    std::mutex m_mutex;
    std::vector<std::shared_ptr<FakeDeviceState>> m_devices;
    std::vector<Stream*> m_streams;
    friend class Stream;
};
