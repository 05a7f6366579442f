#pragma once

#include <cstddef>
#include <cstdint>

// One opened HID interface. Reports are exchanged with the report id as
// byte 0, which is 0 for a device that does not number its reports.
// Read and SendFeatureReport may run on different threads at the same time.
class HidDevice {
public:
    virtual ~HidDevice() = default;

    // Reads one input report into buffer (at most size bytes, id included).
    // Returns the byte count, 0 when nothing came within timeoutMs, -1 on
    // an error (for example the device was unplugged).
    virtual int Read(uint8_t* buffer, size_t size, int timeoutMs) = 0;

    // Sends one feature report (id first); true when all bytes were taken.
    virtual bool SendFeatureReport(const uint8_t* data, size_t length) = 0;
};
