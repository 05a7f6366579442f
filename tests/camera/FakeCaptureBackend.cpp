/*
 * Simulates capture devices for camera tests: every device is a script plus a record of what was
 * asked of it, shared by the backend, its streams and the test. Open hands out a stream on a
 * device that is present; Start registers that stream with the backend, and Stop removes it.
 * Frames take one path through Deliver, entered either from Emit on the caller's thread or from a
 * producer thread paced by the clock. The device mutex is taken last, after the backend's or the
 * stream's, and new code must keep that order to avoid deadlock.
 */
#include "FakeCaptureBackend.h"

#include "foundation/Clock.h"

#include <algorithm>

class FakeCaptureBackend::Stream final : public CaptureStream {
public:
    Stream(FakeCaptureBackend& owner, std::shared_ptr<FakeDeviceState> state)
        : m_owner(owner), m_state(std::move(state))
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_format = m_state->script.defaultFormat;
    }

    ~Stream() override { Stop(); }

    CaptureFormat CurrentFormat() override { return m_format; }

    // Records the attempt before judging it, so refused formats show up in the list as well. A
    // format passes only if width, height and fourcc all match one accepted entry; on refusal the
    // current format stays as it was.
    bool TrySetFormat(int width, int height, uint32_t fourcc) override
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->tried.emplace_back(width, height, fourcc);
        if (m_state->script.accepted.count({width, height, fourcc}) == 0)
            return false;
        m_format = {width, height, fourcc};
        return true;
    }

    std::vector<CaptureCapability> Capabilities() override
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        return m_state->script.capabilities;
    }

    FrameLayout Layout() const override { return m_state->script.layout; }

    bool Start(FrameSink& sink) override
    {
        int64_t period = 0;
        {
            std::lock_guard<std::mutex> lock(m_state->mutex);
            // A refused size leaves before anything is counted or registered, so a failed Start
            // needs no undoing and a following Stop returns at once.
            if (m_state->script.refusedSizes.count({m_format.width, m_format.height}) != 0)
                return false;
            period = m_state->script.periodMicros;
            ++m_state->running;
        }
        {
            std::lock_guard<std::mutex> lock(m_owner.m_mutex);
            m_owner.m_streams.push_back(this);
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        m_sink = &sink;
        // The new thread first needs the mutex held here, so it cannot look at the stream before
        // Start is done.
        if (period > 0)
            m_thread =
                std::thread([this, period, first = m_owner.m_clock.NowMicros() + period] { Produce(first, period); });
        return true;
    }

    // Does nothing unless a sink is set, so the destructor may call it after an explicit Stop
    // without lowering the running count twice.
    void Stop() override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_sink == nullptr)
                return;
            // Set under the mutex that the producer holds while testing it, so the wake-up cannot
            // fall between its test and its wait.
            m_stop = true;
        }
        m_wake.notify_all();
        // Joins without holding the stream mutex: the producer needs it to see the stop flag or to
        // finish a delivery, and would otherwise never end.
        if (m_thread.joinable())
            m_thread.join();
        {
            std::lock_guard<std::mutex> lock(m_owner.m_mutex);
            auto& streams = m_owner.m_streams;
            streams.erase(std::remove(streams.begin(), streams.end(), this), streams.end());
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        m_sink = nullptr;
        std::lock_guard<std::mutex> stateLock(m_state->mutex);
        --m_state->running;
    }

    bool GetControl(int property, CaptureControl& control) override
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        auto it = m_state->script.controls.find(property);
        // An unplugged device and an unknown property fail alike, and the caller's control is left
        // untouched.
        if (m_state->unplugged || it == m_state->script.controls.end())
            return false;
        control = it->second;
        return true;
    }

    bool SetControl(int property, int value, int flags) override
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        auto it = m_state->script.controls.find(property);
        if (m_state->unplugged || it == m_state->script.controls.end())
            return false;
        // Only writes that succeed are recorded. The value is stored without a range check, and
        // GetControl then returns it.
        m_state->controlWrites.emplace_back(property, value, flags);
        it->second.value = value;
        it->second.flags = flags;
        return true;
    }

    // Compares identity, not content, so two devices with equal scripts stay distinct.
    bool SameDevice(const std::shared_ptr<FakeDeviceState>& state) const { return state == m_state; }

    // One frame to the sink unless the device has been unplugged.
    void Deliver()
    {
        // Held until the sink returns, so Stop cannot clear the sink in the middle of a callback.
        // A sink must therefore not call Stop from OnFrame, as this mutex is not recursive.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_sink == nullptr)
            return;
        int align = 1;
        int fill = -1;
        CaptureFormat size = m_format;
        {
            std::lock_guard<std::mutex> stateLock(m_state->mutex);
            if (m_state->unplugged)
                return;
            align = std::max(1, m_state->script.rowAlign);
            if (m_state->script.deliverSize.width > 0)
                size = m_state->script.deliverSize;
            fill = m_state->script.fill;
        }
        const int width = size.width;
        const int height = size.height;
        // Rounds the row up to the alignment: 5 pixels take 15 bytes, and with an alignment of 4
        // the stride is (15 + 3) / 4 * 4 = 16.
        const int stride = (width * 3 + align - 1) / align * align;
        // Padding keeps the value 0xEE, because the loop below writes pixel bytes only.
        m_frame.assign(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height), 0xEE);
        // Keeps the low byte, so the number in the pixels returns to 0 after 255.
        const auto number = static_cast<uint8_t>(m_frameNumber++);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                uint8_t* p = &m_frame[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) * 3];
                p[0] = fill >= 0 ? static_cast<uint8_t>(fill) : number;
                p[1] = fill >= 0 ? static_cast<uint8_t>(fill) : static_cast<uint8_t>(x);
                p[2] = fill >= 0 ? static_cast<uint8_t>(fill) : static_cast<uint8_t>(y);
            }
        m_sink->OnFrame(m_frame.data(), width, height, stride);
        // Counted after the sink has returned, so a test that reads n here knows that n frames
        // have been handed over completely.
        ++m_state->framesDelivered;
    }

private:
    // The first due time is taken when the stream starts, not when the
    // thread gets going, so a test advancing the clock cannot outrun it.
    void Produce(int64_t due, int64_t period)
    {
        Clock& clock = m_owner.m_clock;
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                while (!m_stop && clock.NowMicros() < due)
                    clock.WaitUntil(lock, m_wake, due);
                if (m_stop)
                    return;
            }
            Deliver();
            // Counts on from the due time instead of the present time, so no frame is lost when
            // the clock jumps: with a period of 10000, an advance of 30000 yields three frames in
            // a row.
            due += period;
        }
    }

    // Stop reaches into the backend, so the backend must outlive its streams.
    FakeCaptureBackend& m_owner;
    std::shared_ptr<FakeDeviceState> m_state;
    CaptureFormat m_format;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    FrameSink* m_sink = nullptr;
    bool m_stop = false;
    std::thread m_thread;
    // The sink gets a pointer into this buffer, which the next frame overwrites.
    std::vector<uint8_t> m_frame;
    int m_frameNumber = 0;
};

FakeCaptureBackend::FakeCaptureBackend(Clock& clock) : m_clock(clock)
{}

FakeCaptureBackend::~FakeCaptureBackend() = default;

// The returned state stays shared, so a test can read counters or alter the device later. Devices
// are numbered from 0 in the order they are added.
std::shared_ptr<FakeDeviceState> FakeCaptureBackend::AddDevice(FakeDeviceScript script)
{
    auto state = std::make_shared<FakeDeviceState>();
    state->script = std::move(script);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_devices.push_back(state);
    return state;
}

// The index counts all devices added, unplugged ones included; one out of range throws. Open
// streams stay registered and running, but deliver no more frames and fail their control calls.
void FakeCaptureBackend::Unplug(int index)
{
    std::shared_ptr<FakeDeviceState> state;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        state = m_devices.at(static_cast<std::size_t>(index));
    }
    std::lock_guard<std::mutex> lock(state->mutex);
    state->unplugged = true;
}

std::vector<std::shared_ptr<FakeDeviceState>> FakeCaptureBackend::Present()
{
    std::vector<std::shared_ptr<FakeDeviceState>> present;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& device : m_devices) {
        std::lock_guard<std::mutex> stateLock(device->mutex);
        if (!device->unplugged)
            present.push_back(device);
    }
    return present;
}

std::vector<std::string> FakeCaptureBackend::ListDevices()
{
    std::vector<std::string> names;
    for (const auto& device : Present()) {
        std::lock_guard<std::mutex> lock(device->mutex);
        names.push_back(device->script.name);
    }
    return names;
}

// The index counts present devices only: once device 0 of three is unplugged, Open(0) opens the
// one that Emit and Unplug still call 1.
std::unique_ptr<CaptureStream> FakeCaptureBackend::Open(int index)
{
    auto present = Present();
    if (index < 0 || index >= static_cast<int>(present.size()))
        return nullptr;
    auto state = present[static_cast<std::size_t>(index)];
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        // Attempts are counted, so a device scripted to fail raises this too.
        ++state->opens;
        if (state->script.failOpen)
            return nullptr;
    }
    return std::make_unique<Stream>(*this, state);
}

void FakeCaptureBackend::Emit(int index)
{
    std::shared_ptr<FakeDeviceState> state;
    std::vector<Stream*> streams;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        state = m_devices.at(static_cast<std::size_t>(index));
        // Copied so that the backend mutex is free while the sinks run.
        streams = m_streams;
    }
    for (Stream* stream : streams)
        if (stream->SameDevice(state))
            stream->Deliver();
}
