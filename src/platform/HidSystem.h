#pragma once

#include "platform/HidDevice.h"
#include "platform/HidDeviceInfo.h"

#include <memory>
#include <string>
#include <vector>

// Access to the HID devices of the machine: search and open.
class HidSystem {
public:
    virtual ~HidSystem() = default;

    // Interfaces with these ids (0 matches any).
    virtual std::vector<HidDeviceInfo> Enumerate(uint16_t vendorId, uint16_t productId) = 0;

    // Opens a path for reading and writing; null on failure with the reason
    // in error ("permission denied" when the node is not accessible).
    virtual std::unique_ptr<HidDevice> Open(const std::string& path, std::string& error) = 0;
};
