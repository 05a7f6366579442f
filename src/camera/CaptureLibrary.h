#pragma once

#include "camera/CaptureDevice.h"
#include "platform/CaptureBackend.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class Clock;

// The camera layer's only contact with capture hardware: lists devices,
// opens them at the size nearest a request, hands out the latest frame as
// top-down RGB and reads and writes picture properties. Each device slot is
// used by one thread at a time (the GUI, or a worker listing its sizes); the
// device list is shared under a lock. Frames arrive on each stream's thread.
class CaptureLibrary {
public:
    static constexpr int MaxDevices = 20;
    static constexpr int FrameWaitMs = 1000;

    CaptureLibrary(CaptureBackend& backend, Clock& clock);
    ~CaptureLibrary();
    CaptureLibrary(const CaptureLibrary&) = delete;
    CaptureLibrary& operator=(const CaptureLibrary&) = delete;

    // Number of devices found (at most MaxDevices); refreshes the names.
    int ListDevices();
    // Name from the last listing; empty for an unknown index.
    std::string GetDeviceName(int index) const;

    // Opens device `index` at the size nearest width x height. False for an
    // index outside the slots or the present devices, or an open device.
    bool SetupDevice(int index, int width, int height);
    // Closes the device; the slot can be opened again at another size.
    void StopDevice(int index);
    bool IsDeviceSetup(int index) const;

    bool IsFrameNew(int index) const;
    // Copies the unread frame as top-down RGB into dest (at least GetSize
    // bytes), waiting up to FrameWaitMs for one; false when none came.
    bool GetPixels(int index, uint8_t* dest, std::size_t destBytes);
    int GetSize(int index) const;
    int GetWidth(int index) const;
    int GetHeight(int index) const;
    // Frames of the current opening dropped for a wrong size.
    int GetMismatchCount(int index) const;

    // Property ids 0..9; false when the device is not open or lacks it.
    bool GetVideoSetting(int index, int property, CaptureControl& control);
    bool SetVideoSetting(int index, int property, int value, int flags);

    // Copies a 24-bit frame, reversing each pixel's bytes (swap) and/or the
    // row order (flip).
    static void ProcessPixels(const uint8_t* src, uint8_t* dest, int width, int height, bool swap, bool flip);
    // The listed size nearest width x height: an exact match wins at once,
    // otherwise the smallest sum of differences, the earlier entry on a tie.
    // Entries with a granularity below 1 are skipped.
    static bool FindClosestSize(const std::vector<CaptureCapability>& caps, int width, int height,
                                CaptureFormat& found);

private:
    CaptureDevice* Ready(int index) const;
    static bool Negotiate(CaptureStream& stream, int width, int height);

    CaptureBackend& m_backend;
    Clock& m_clock;
    mutable std::mutex m_listMutex; // m_names, m_deviceCount
    std::vector<std::string> m_names;
    int m_deviceCount = 0;
    std::array<std::unique_ptr<CaptureDevice>, MaxDevices> m_devices;
};
