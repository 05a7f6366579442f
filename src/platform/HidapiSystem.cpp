/*
 * Lists HID devices and opens them through hidapi; both operations first check that the library is
 * usable. Enumerate copies hidapi's linked list into plain records, and the path in a record is
 * the one Open accepts. Open checks the path, then the access rights, then the library, so the
 * error names the first obstacle met. The opened handle goes to a HidapiDevice together with
 * whether its reports carry ids.
 */
#include "platform/HidapiSystem.h"

#include "platform/HidReportDescriptor.h"
#include "platform/HidapiDevice.h"
#include "platform/HidapiLibrary.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace {

// Keeps at most 511 characters and writes one '?' for each character outside ASCII, so "Zoë"
// becomes "Zo?". Null gives an empty string.
std::string Narrow(const wchar_t* text)
{
    std::string out;
    if (text == nullptr)
        return out;
    for (; *text != 0 && out.size() < 511; ++text)
        out += *text < 0x80 ? static_cast<char>(*text) : '?';
    return out;
}

// A file that cannot be read gives an empty vector, not an error.
std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

std::vector<HidDeviceInfo> HidapiSystem::Enumerate(uint16_t vendorId, uint16_t productId)
{
    std::vector<HidDeviceInfo> list;
    const HidapiLibrary& hid = HidapiLibrary::Get();
    if (!hid.library.Usable())
        return list;
    hid_device_info* all = hid.hid_enumerate(vendorId, productId);
    for (const hid_device_info* d = all; d != nullptr; d = d->next) {
        HidDeviceInfo info;
        // Building a std::string from a null pointer is undefined, hence the test.
        info.path = d->path != nullptr ? d->path : "";
        info.vendorId = d->vendor_id;
        info.productId = d->product_id;
        info.release = d->release_number;
        info.serialNumber = Narrow(d->serial_number);
        info.manufacturer = Narrow(d->manufacturer_string);
        info.product = Narrow(d->product_string);
        info.usagePage = d->usage_page;
        info.usage = d->usage;
        info.interfaceNumber = d->interface_number;
        list.push_back(std::move(info));
    }
    // The records hold copies of the strings, so they outlive hidapi's list.
    hid.hid_free_enumeration(all);
    return list;
}

std::unique_ptr<HidDevice> HidapiSystem::Open(const std::string& path, std::string& error)
{
    // hidapi takes any path and fails badly on a node that is not hidraw.
    const std::string descriptorPath = HidReportDescriptor::SysfsPath(path);
    if (descriptorPath.empty()) {
        error = "not a hidraw device";
        return nullptr;
    }
    if (access(path.c_str(), R_OK | W_OK) != 0) {
        error = errno == EACCES ? "permission denied" : std::strerror(errno);
        return nullptr;
    }
    const HidapiLibrary& hid = HidapiLibrary::Get();
    if (!hid.library.Usable()) {
        error = hid.library.Error();
        return nullptr;
    }
    hid_device* device = hid.hid_open_path(path.c_str());
    if (device == nullptr) {
        error = "could not open";
        return nullptr;
    }
    const bool numbered = HidReportDescriptor::UsesReportIds(ReadFile(descriptorPath));
    return std::make_unique<HidapiDevice>(device, numbered);
}
