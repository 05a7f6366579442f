/*
 * Wraps one open hidapi handle, which the destructor closes, and gives callers reports that start
 * with an id byte whether or not the device numbers them.
 */
#include "platform/HidapiDevice.h"

#include "platform/HidapiLibrary.h"

HidapiDevice::HidapiDevice(hid_device_* device, bool numberedReports) : m_device(device), m_numbered(numberedReports)
{}

HidapiDevice::~HidapiDevice()
{
    HidapiLibrary::Get().hid_close(m_device);
}

int HidapiDevice::ReadWithId(const RawRead& rawRead, bool numberedReports, uint8_t* buffer, size_t size, int timeoutMs)
{
    // Without room for the id byte, writing buffer[0] would overrun.
    if (size == 0)
        return -1;
    if (numberedReports)
        return rawRead(buffer, size, timeoutMs);
    buffer[0] = 0;
    const int n = rawRead(buffer + 1, size - 1, timeoutMs);
    // Counts the added id: 8 bytes read become 9. Time-out (0) and error (-1) pass unchanged, so
    // neither looks like a report.
    return n > 0 ? n + 1 : n;
}

int HidapiDevice::Read(uint8_t* buffer, size_t size, int timeoutMs)
{
    return ReadWithId(
        [this](uint8_t* b, size_t s, int t) { return HidapiLibrary::Get().hid_read_timeout(m_device, b, s, t); },
        m_numbered, buffer, size, timeoutMs);
}

bool HidapiDevice::SendFeatureReport(const uint8_t* data, size_t length)
{
    // For an unnumbered device the kernel drops the leading 0 id itself.
    return HidapiLibrary::Get().hid_send_feature_report(m_device, data, length) == static_cast<int>(length);
}
