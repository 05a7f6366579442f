#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Facts read from a raw HID report descriptor.
class HidReportDescriptor {
public:
    // True when the descriptor declares a Report ID item, so every report
    // carries its id as the first byte.
    static bool UsesReportIds(const std::vector<uint8_t>& descriptor);

    // The sysfs file holding the descriptor of a hidraw node
    // ("/dev/hidraw3" -> "<sysRoot>/class/hidraw/hidraw3/device/report_descriptor");
    // empty when the path is no hidraw node.
    static std::string SysfsPath(const std::string& devicePath, const std::string& sysRoot = "/sys");
};
