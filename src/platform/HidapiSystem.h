#pragma once

#include "platform/HidSystem.h"

// The machine's HID devices through hidapi on hidraw.
class HidapiSystem final : public HidSystem {
public:
    std::vector<HidDeviceInfo> Enumerate(uint16_t vendorId, uint16_t productId) override;
    std::unique_ptr<HidDevice> Open(const std::string& path, std::string& error) override;
};
