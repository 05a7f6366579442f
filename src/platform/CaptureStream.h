#pragma once

#include <cstdint>
#include <vector>

// Four-character pixel format codes as capture devices report them.
constexpr uint32_t MakeFourcc(char a, char b, char c, char d)
{
    return static_cast<uint32_t>(static_cast<uint8_t>(a)) | (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8) |
           (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24);
}

struct CaptureFormat {
    int width = 0;
    int height = 0;
    uint32_t fourcc = 0;
};

// One entry of a device's size list: a range stepped by the granularity, or
// a fixed size when minimum and maximum agree.
struct CaptureCapability {
    uint32_t fourcc = 0;
    int minWidth = 0;
    int maxWidth = 0;
    int stepWidth = 0;
    int minHeight = 0;
    int maxHeight = 0;
    int stepHeight = 0;
};

// Range and state of one picture property (ids 0..9 of the camera layer).
struct CaptureControl {
    int minimum = 0;
    int maximum = 0;
    int step = 0;
    int defaultValue = 0;
    int value = 0;
    int flags = 0; // 1 automatic, 2 manual
};

// How the rows of a delivered frame are laid out. Every frame is 24-bit.
struct FrameLayout {
    bool bgr = false;      // blue first in each pixel
    bool bottomUp = false; // last picture row first
};

// Receives the frames of a running stream on the stream's own thread.
class FrameSink {
public:
    virtual ~FrameSink() = default;
    virtual void OnFrame(const uint8_t* data, int width, int height, int bytesPerLine) = 0;
};

// One opened capture device.
class CaptureStream {
public:
    virtual ~CaptureStream() = default;

    virtual CaptureFormat CurrentFormat() = 0;
    // True only when the device takes exactly this size in this format.
    virtual bool TrySetFormat(int width, int height, uint32_t fourcc) = 0;
    virtual std::vector<CaptureCapability> Capabilities() = 0;
    virtual FrameLayout Layout() const = 0;

    // Starts delivering 24-bit frames of the current size to `sink`.
    virtual bool Start(FrameSink& sink) = 0;
    // Stops delivering; no sink call runs or follows once this returns.
    virtual void Stop() = 0;

    // False when the device lacks the property or has gone.
    virtual bool GetControl(int property, CaptureControl& control) = 0;
    virtual bool SetControl(int property, int value, int flags) = 0;
};
