#include "driver/InterfaceInfo.h"

#include "driver/LinkFrame.h"
#include "driver/LinkLog.h"

#include <cstring>
#include <mutex>
#include <string>

InterfaceInfo::~InterfaceInfo()
{
    m_suspend = true;
}

int InterfaceInfo::SendAdapterFrame(const uint8_t* bytes, size_t length)
{
    std::shared_lock<std::shared_mutex> socket(m_socketLock);
    if (!m_driver.IsOpen())
        return -1;
    return m_driver.Send(bytes, length);
}

bool InterfaceInfo::Open(const char* deviceName, const char* description, const uint8_t mac[6])
{
    std::snprintf(m_deviceName, sizeof m_deviceName, "%s", deviceName);
    std::snprintf(m_description, sizeof m_description, "%s", description ? description : "");
    std::memcpy(m_mac, mac, 6);
    m_ownSocket = true;
    return OpenSocket();
}

bool InterfaceInfo::OpenSocket()
{
    std::unique_lock<std::shared_mutex> socket(m_socketLock);
    m_driver.Close();
    m_opened = false;
    std::string error;
    if (!m_driver.Open(m_deviceName, LinkFrame::kEtherType, &error)) {
        LinkLog(LINK_WARN, " open failed: %s", error.c_str());
        return false;
    }
    m_driver.SetReceiveBuffer(0x80000);
    // The read thread wakes this often when no frame comes, only to see a
    // stop or a suspend: a frame ends the wait at once. Shorter, an idle link
    // costs the host a per cent of a core in wake-ups alone.
    m_driver.SetReadTimeout(100);
    // Unchanged for an adapter that came back: others read it without the lock.
    if (std::memcmp(m_mac, m_driver.Mac(), 6) != 0)
        std::memcpy(m_mac, m_driver.Mac(), 6);
    m_opened = true;
    LinkLog(LINK_INFO, " open successful");
    return true;
}

void InterfaceInfo::CloseAdapter()
{
    std::unique_lock<std::shared_mutex> socket(m_socketLock);
    m_driver.Close();
    m_opened = false;
}
