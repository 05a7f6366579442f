#pragma once

#include <cstdint>
#include <string>

// One HID interface found by a search. The same path may be listed once per
// top-level collection of its report descriptor.
struct HidDeviceInfo {
    std::string path;
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    uint16_t release = 0;
    std::string serialNumber;
    std::string manufacturer;
    std::string product;
    uint16_t usagePage = 0;
    uint16_t usage = 0;
    int interfaceNumber = -1; // USB interface number, -1 when unknown
};
