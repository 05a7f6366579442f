/*
 * Keeps what a module reported about itself, together with the adapter it was reached on. The
 * constructor fills the record through NewModule, which overwrites identity, addresses and version
 * flags when called again but leaves state and maximum velocity alone. GetInfoRecord copies the
 * result out. These methods take m_lock themselves, so a caller must not already hold it.
 */
#include "driver/ModuleInfo.h"

#include "driver/LinkFrame.h"
#include "driver/LinkLog.h"
#include "driver/NetInterface.h"

#include <cstring>

ModuleInfo::ModuleInfo(NetInterface* adapter, const uint8_t* frame, size_t n)
{
    NewModule(adapter, frame, n);
}

void ModuleInfo::NewModule(NetInterface* adapter, const uint8_t* frame, size_t n)
{
    LinkFrame::Identification id;
    // The declared length is cut to the bytes that arrived: with n = 60 and frame[20] = 50, only
    // 38 are parsed. With 22 bytes or fewer the length is 0.
    const size_t hlp = n > 22 ? frame[20] : 0;
    const size_t avail = n > 22 ? n - 22 : 0;
    LinkFrame::ParseIdentification(frame + 22, hlp < avail ? hlp : avail, id);
    std::lock_guard<std::mutex> lock(m_lock);
    std::memcpy(m_name, id.name, sizeof m_name);
    std::memcpy(m_hw, id.hw, sizeof m_hw);
    std::memcpy(m_sw, id.sw, sizeof m_sw);
    LinkLog(LINK_INFO, "NewModule: %s hw=%s sw=%s", m_name, m_hw, m_sw);
    // The source of every frame is the adapter's own address, whatever
    // destination the reply carried.
    if (adapter)
        std::memcpy(m_ownMac, adapter->Mac(), 6);
    else
        std::memcpy(m_ownMac, frame, 6);
    std::memcpy(m_moduleMac, frame + 6, 6);
    m_interface = adapter;
    m_adapter = adapter;
    m_error.module = static_cast<int32_t>(MacToKey(m_moduleMac));
    std::memcpy(m_error.mac, m_moduleMac, 6);
    m_newerThan131 = id.newerThan131;
    m_v135 = id.v135;
}

void ModuleInfo::GetInfoRecord(ModuleInfoRecord& out)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Reset first, so device stays empty when there is no adapter.
    out = ModuleInfoRecord{};
    out.handle = MacToKey(m_moduleMac);
    std::memcpy(out.sw, m_sw, sizeof out.sw);
    std::memcpy(out.hw, m_hw, sizeof out.hw);
    // Copies only the first 64 bytes, so a name of 64 characters or more arrives without a
    // terminator.
    std::memcpy(out.name, m_name, sizeof out.name);
    std::memcpy(out.mac, m_moduleMac, 6);
    out.state = m_state;
    out.bufferSize = m_bufferSize;
    if (m_interface)
        std::snprintf(out.device, sizeof out.device, "%s", m_interface->DeviceName());
}

double ModuleInfo::GetMaxVelocity()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_maxVelocity;
}

void ModuleInfo::SetMaxVelocity(double v)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_maxVelocity = v;
}
