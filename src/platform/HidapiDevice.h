#pragma once

#include "platform/HidDevice.h"

#include <functional>

struct hid_device_;

// An interface opened through hidapi (hidraw back-end).
class HidapiDevice final : public HidDevice {
public:
    // numberedReports: the descriptor declares report ids, so hidraw hands
    // them over; otherwise a 0 id is put in front of every report read.
    HidapiDevice(hid_device_* device, bool numberedReports);
    ~HidapiDevice() override;
    HidapiDevice(const HidapiDevice&) = delete;
    HidapiDevice& operator=(const HidapiDevice&) = delete;

    int Read(uint8_t* buffer, size_t size, int timeoutMs) override;
    bool SendFeatureReport(const uint8_t* data, size_t length) override;

    // Reads through rawRead (the system's read: buffer, size, time-out) and
    // gives the report with its id byte first.
    using RawRead = std::function<int(uint8_t*, size_t, int)>;
    static int ReadWithId(const RawRead& rawRead, bool numberedReports, uint8_t* buffer, size_t size, int timeoutMs);

private:
    hid_device_* m_device;
    bool m_numbered;
};
