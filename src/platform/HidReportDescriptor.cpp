/*
 * Walks a HID report descriptor item by item to find a Report ID, and maps a hidraw node to its
 * sysfs descriptor path by text alone, without touching the file system.
 */
#include "platform/HidReportDescriptor.h"

bool HidReportDescriptor::UsesReportIds(const std::vector<uint8_t>& descriptor)
{
    size_t i = 0;
    while (i < descriptor.size()) {
        const uint8_t prefix = descriptor[i];
        if (prefix == 0xFE) {
            // Long item: size byte, tag byte, data.
            if (i + 1 >= descriptor.size())
                return false;
            i += 3 + descriptor[i + 1];
            continue;
        }
        // The low two bits code the data size, with 3 meaning four bytes: prefix 0x26 has two, so
        // the walk advances three.
        const size_t size = (prefix & 3) == 3 ? 4 : (prefix & 3);
        // Global item (type 1) with tag 8 is Report ID.
        if ((prefix & 0xFC) == 0x84)
            return true;
        i += 1 + size;
    }
    return false;
}

std::string HidReportDescriptor::SysfsPath(const std::string& devicePath, const std::string& sysRoot)
{
    const std::string prefix = "/dev/";
    if (devicePath.rfind(prefix, 0) != 0)
        return {};
    const std::string node = devicePath.substr(prefix.size());
    // Refusing a further slash keeps the result inside one node's directory.
    if (node.rfind("hidraw", 0) != 0 || node.find('/') != std::string::npos)
        return {};
    return sysRoot + "/class/hidraw/" + node + "/device/report_descriptor";
}
