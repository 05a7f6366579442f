/*
 * Manages a fixed row of device slots, each holding a CaptureDevice object whether open or not.
 * SetupDevice refreshes the device list, opens a stream, settles its format and puts a started
 * device into the slot; StopDevice swaps in an unopened one. The frame, size and property calls
 * reach a device through Ready, which yields null for a bad index or a closed slot. Only the name
 * list and its count are under the lock, not the slots.
 */
#include "camera/CaptureLibrary.h"

#include "platform/CaptureFourccs.h"

#include <cstdlib>
#include <cstring>

CaptureLibrary::CaptureLibrary(CaptureBackend& backend, Clock& clock) : m_backend(backend), m_clock(clock)
{
    // Every slot is filled from the start, so SetupDevice and Ready can use the pointer without a
    // null test.
    for (auto& device : m_devices)
        device = std::make_unique<CaptureDevice>();
}

CaptureLibrary::~CaptureLibrary() = default;

int CaptureLibrary::ListDevices()
{
    // The backend is queried before the lock is taken, so a slow listing does not hold up a thread
    // asking for a name. Names and count then change together under the lock.
    std::vector<std::string> names = m_backend.ListDevices();
    if (names.size() > MaxDevices)
        names.resize(MaxDevices);
    std::lock_guard<std::mutex> lock(m_listMutex);
    m_names = std::move(names);
    m_deviceCount = static_cast<int>(m_names.size());
    return m_deviceCount;
}

std::string CaptureLibrary::GetDeviceName(int index) const
{
    std::lock_guard<std::mutex> lock(m_listMutex);
    if (index < 0 || index >= static_cast<int>(m_names.size()))
        return {};
    return m_names[static_cast<std::size_t>(index)];
}

bool CaptureLibrary::SetupDevice(int index, int width, int height)
{
    if (index < 0 || index >= MaxDevices || m_devices[static_cast<std::size_t>(index)]->IsReady())
        return false;
    // Lists afresh, so an index is checked against the devices present now and GetDeviceName below
    // returns a current name. Both calls take the lock themselves, so it must not be held here:
    // std::mutex is not recursive.
    if (index >= ListDevices())
        return false;
    std::unique_ptr<CaptureStream> stream = m_backend.Open(index);
    if (!stream)
        return false;
    // The result is not needed: Start reads the actual size from the stream, so when no requested
    // format is accepted the device can still open at the size the stream reports. Callers must
    // ask GetWidth and GetHeight instead of assuming their request.
    if (width > 0 && height > 0)
        Negotiate(*stream, width, height); // else the device keeps its format
    auto device = std::make_unique<CaptureDevice>();
    if (!device->Start(index, GetDeviceName(index), std::move(stream)))
        return false;
    // The slot changes only after a successful start; a failure leaves the unopened device there,
    // ready for another try.
    m_devices[static_cast<std::size_t>(index)] = std::move(device);
    return true;
}

bool CaptureLibrary::Negotiate(CaptureStream& stream, int width, int height)
{
    // The requested size is tried in each pixel format in order of preference first. Only when all
    // are refused does the nearest listed size get one attempt, with the format of its entry.
    for (uint32_t fourcc : CaptureFourccs::FallbackOrder)
        if (stream.TrySetFormat(width, height, fourcc))
            return true;
    CaptureFormat nearest;
    if (FindClosestSize(stream.Capabilities(), width, height, nearest))
        return stream.TrySetFormat(nearest.width, nearest.height, nearest.fourcc);
    return false;
}

void CaptureLibrary::StopDevice(int index)
{
    if (index < 0 || index >= MaxDevices)
        return;
    // Replacing the object destroys the old device, whose destructor stops the stream before its
    // callback goes. A new object is needed because Start refuses one that is already running.
    m_devices[static_cast<std::size_t>(index)] = std::make_unique<CaptureDevice>();
}

CaptureDevice* CaptureLibrary::Ready(int index) const
{
    if (index < 0 || index >= MaxDevices)
        return nullptr;
    CaptureDevice* device = m_devices[static_cast<std::size_t>(index)].get();
    return device->IsReady() ? device : nullptr;
}

bool CaptureLibrary::IsDeviceSetup(int index) const
{
    {
        std::lock_guard<std::mutex> lock(m_listMutex);
        // A negative index passes this test and is refused by Ready.
        if (index >= m_deviceCount)
            return false;
    }
    return Ready(index) != nullptr;
}

bool CaptureLibrary::IsFrameNew(int index) const
{
    CaptureDevice* device = Ready(index);
    return device != nullptr && device->GetCallback().IsFrameNew();
}

bool CaptureLibrary::GetPixels(int index, uint8_t* dest, std::size_t destBytes)
{
    CaptureDevice* device = Ready(index);
    // The buffer must hold a whole frame at three bytes a pixel, 921600 bytes for 640 x 480; a
    // smaller one is refused before anything is waited for or written.
    if (device == nullptr || dest == nullptr || destBytes < static_cast<std::size_t>(device->GetFrameBytes()))
        return false;
    // The stream tells how its frames are laid out: BGR order calls for the byte swap, bottom-up
    // rows for the flip.
    const FrameLayout layout = device->GetStream()->Layout();
    return device->GetCallback().TakeFrame(m_clock, FrameWaitMs, [&](const uint8_t* src, int width, int height) {
        ProcessPixels(src, dest, width, height, layout.bgr, layout.bottomUp);
    });
}

int CaptureLibrary::GetSize(int index) const
{
    const CaptureDevice* device = Ready(index);
    return device != nullptr ? device->GetFrameBytes() : 0;
}

int CaptureLibrary::GetWidth(int index) const
{
    const CaptureDevice* device = Ready(index);
    return device != nullptr ? device->GetWidth() : 0;
}

int CaptureLibrary::GetHeight(int index) const
{
    const CaptureDevice* device = Ready(index);
    return device != nullptr ? device->GetHeight() : 0;
}

int CaptureLibrary::GetMismatchCount(int index) const
{
    CaptureDevice* device = Ready(index);
    return device != nullptr ? device->GetCallback().MismatchCount() : 0;
}

bool CaptureLibrary::GetVideoSetting(int index, int property, CaptureControl& control)
{
    CaptureDevice* device = Ready(index);
    return device != nullptr && device->GetStream()->GetControl(property, control);
}

bool CaptureLibrary::SetVideoSetting(int index, int property, int value, int flags)
{
    CaptureDevice* device = Ready(index);
    return device != nullptr && device->GetStream()->SetControl(property, value, flags);
}

void CaptureLibrary::ProcessPixels(const uint8_t* src, uint8_t* dest, int width, int height, bool swap, bool flip)
{
    // Rows are packed with no padding between them. Source and destination must not overlap, since
    // rows are copied straight across.
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    for (int y = 0; y < height; ++y) {
        // With a flip at height 480, row 0 is read from row 479.
        const int srcRow = flip ? height - 1 - y : y;
        const uint8_t* s = src + static_cast<std::size_t>(srcRow) * rowBytes;
        uint8_t* d = dest + static_cast<std::size_t>(y) * rowBytes;
        if (!swap) {
            std::memcpy(d, s, rowBytes);
            continue;
        }
        for (int x = 0; x < width; ++x, s += 3, d += 3) {
            // Bytes 10, 20, 30 become 30, 20, 10.
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
        }
    }
}

namespace {
// The value of [minimum, maximum] stepped by `step` nearest `wanted`.
int NearestStep(int minimum, int maximum, int step, int wanted, bool& exact)
{
    exact = false;
    // A start value far from usual sizes, which is also returned when the range is empty.
    int64_t best = 999999;
    // The step must be at least 1 or the loop would not end; FindClosestSize sees to that. The
    // 64-bit counter cannot overflow when maximum is near the int limit.
    for (int64_t v = minimum; v <= maximum; v += step) {
        if (v == wanted) {
            exact = true;
            return wanted;
        }
        // For 500 in 160..640 by 160, the choice is 480, 20 away. The strict comparison keeps the
        // smaller value on a tie.
        if (std::llabs(wanted - v) < std::llabs(wanted - best))
            best = v;
    }
    return static_cast<int>(best);
}
} // namespace

bool CaptureLibrary::FindClosestSize(const std::vector<CaptureCapability>& caps, int width, int height,
                                     CaptureFormat& found)
{
    int64_t bestWidth = 9999999;
    int64_t bestHeight = 9999999;
    bool any = false;
    for (const CaptureCapability& cap : caps) {
        if (cap.stepWidth < 1 || cap.stepHeight < 1)
            continue;
        bool exactW = false;
        bool exactH = false;
        // Width and height are matched separately within one entry, then judged by their summed
        // distance. For 800 x 600, an entry of 640 x 480 scores 160 + 120 = 280 and beats 1024 x
        // 768 with 224 + 168 = 392.
        const int w = NearestStep(cap.minWidth, cap.maxWidth, cap.stepWidth, width, exactW);
        const int h = NearestStep(cap.minHeight, cap.maxHeight, cap.stepHeight, height, exactH);
        if (exactW && exactH) {
            found = {w, h, cap.fourcc};
            return true;
        }
        if (std::llabs(width - int64_t{w}) + std::llabs(height - int64_t{h}) <
            std::llabs(width - bestWidth) + std::llabs(height - bestHeight)) {
            bestWidth = w;
            bestHeight = h;
            found = {w, h, cap.fourcc};
            any = true;
        }
    }
    // False means no entry was chosen, and `found` is then unchanged.
    return any;
}
