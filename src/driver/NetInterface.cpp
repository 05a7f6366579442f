#include "driver/NetInterface.h"

#include "driver/KestInternal.h"
#include "driver/LinkLog.h"
#include "driver/ModuleInfo.h"

#include <chrono>
#include <cstring>
#include <shared_mutex>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
thread_local bool t_onReceiveThread = false;
} // namespace

NetInterface::NetInterface(KestInternal* owner) : m_owner(owner)
{}

NetInterface::~NetInterface()
{
    LinkLog(LINK_INFO, "NetInterface destructor, close Interface");
    StopReadThread();
    if (m_opened)
        CloseAdapter();
    LinkLog(LINK_INFO, "NetInterface destructor ok");
}

void NetInterface::SetIdentity(const char* deviceName, const uint8_t mac[6])
{
    std::snprintf(m_deviceName, sizeof m_deviceName, "%s", deviceName);
    std::memcpy(m_mac, mac, 6);
}

bool NetInterface::StartReadThread()
{
    if (m_thread.joinable())
        return true;
    m_cancel = false;
    {
        // Until a scan or an opened module uses the adapter the thread waits
        // for it, rather than waking at every read time-out for nothing (a
        // demonstration machine never does); the socket keeps what arrives.
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_users == 0)
            SetSuspend();
    }
    try {
        m_thread = std::thread([this] { ReadThread(); });
    } catch (...) {
        return false;
    }
    LinkLog(LINK_INFO, " ReadThread started");
    return true;
}

void NetInterface::StopReadThread()
{
    if (!m_thread.joinable())
        return;
    LinkLog(LINK_INFO, "NetInterface destructor, join thread");
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_cancel = true;
    }
    m_signal.notify_all();
    m_thread.join();
}

void NetInterface::Suspend()
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (--m_users == 0)
        SetSuspend();
}

void NetInterface::Resume()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_users++ == 0)
            ClearSuspend();
    }
    m_signal.notify_all();
}

int NetInterface::Users()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_users;
}

bool NetInterface::Reopen()
{
    if (!HasOwnSocket())
        return IsOpened();
    if (!m_thread.joinable())
        return OpenSocket();
    std::unique_lock<std::mutex> lock(m_lock);
    const uint64_t ticket = ++m_reopenAsked;
    m_signal.notify_all();
    // The helper that may open the socket answers within its own bound.
    const bool answered = m_reopened.wait_for(lock, std::chrono::seconds(30), [&] { return m_reopenDone >= ticket; });
    if (!answered)
        LinkLog(LINK_ERROR, "Reopen %s: no answer from the receive thread", m_deviceName);
    return answered && m_reopenResult;
}

void NetInterface::ReopenOnReadThread(uint64_t ticket)
{
    LinkLog(LINK_INFO, "Reopen adapter %s", m_deviceName);
    const bool ok = OpenSocket();
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_reopenDone = ticket;
        m_reopenResult = ok;
    }
    m_reopened.notify_all();
}

void NetInterface::ReadThread()
{
    t_onReceiveThread = true;
    LinkLog(LINK_INFO, "ReadThread self=%04X thread=%d",
            static_cast<unsigned>(std::hash<std::thread::id>{}(std::this_thread::get_id()) & 0xFFFF),
            static_cast<int>(syscall(SYS_gettid)));
    uint64_t reopened = 0;
    while (!m_cancel) {
        if (m_reopenAsked.load() != reopened) {
            reopened = m_reopenAsked.load();
            ReopenOnReadThread(reopened);
            continue;
        }
        // Suspended, or the socket died with its adapter: wait for a user
        // or for the socket to be opened anew.
        if (m_suspend || !m_opened) {
            LinkCounters::Set(CNT_RECV_STEP, 4);
            LinkLog(LINK_DEBUG, "ReadThread suspended");
            std::unique_lock<std::mutex> lock(m_lock);
            m_signal.wait(lock,
                          [&] { return (m_users > 0 && m_opened) || m_cancel || m_reopenAsked.load() != reopened; });
            LinkCounters::Set(CNT_RECV_STEP, 5);
            LinkLog(LINK_DEBUG, "ReadThread resumed");
            continue;
        }
        LinkLog(LINK_DETAIL, "listen...");
        // The wait holds no lock: another thread may take the frames meanwhile.
        if (!m_driver.WaitReadable())
            continue;
        int got;
        {
            std::lock_guard<std::mutex> receiving(m_receiveLock);
            got = m_driver.Receive(
                [this](const uint8_t* f, size_t n) {
                    LinkCounters::Set(CNT_RECV_STEP, 1);
                    DispatchFrame(f, n);
                },
                false);
        }
        LinkCounters::Set(CNT_RECV_STEP, 6);
        if (got < 0) {
            // The adapter went away: its socket is closed until a reconnect opens it again.
            LinkLog(LINK_ERROR, "ReadThread: adapter %s lost, its socket is closed", m_deviceName);
            CloseAdapter();
        }
    }
    LinkCounters::Set(CNT_RECV_STEP, 7);
}

void NetInterface::TakeWaitingFrames()
{
    // On a receive thread (a scan reply that sends) the frames come in
    // their turn; waiting there for another adapter's could close a circle.
    if (t_onReceiveThread || !m_opened)
        return;
    std::lock_guard<std::mutex> receiving(m_receiveLock);
    std::shared_lock<std::shared_mutex> socket(m_socketLock);
    while (m_driver.IsOpen() &&
           m_driver.Receive([this](const uint8_t* f, size_t n) { DispatchFrame(f, n); }, false) > 0) {}
}

void NetInterface::DispatchFrame(const uint8_t* frame, size_t n)
{
    using namespace LinkFrame;
    LinkCounters::Set(CNT_RECV_STEP, 10);
    const bool scanning = m_owner && m_owner->IsScanning();
    const Verdict v = CheckModuleFrame(frame, n, m_mac, scanning);
    switch (v) {
    case FRAME_OK:
        break;
    case FRAME_SHORT:
        ++m_drops.shortFrames;
        return;
    case FRAME_NOT_LINK:
        ++m_drops.notLink;
        return;
    case FRAME_OWN_ECHO:
        ++m_drops.ownEcho;
        return;
    case FRAME_FOREIGN_DEST:
        ++m_drops.foreignDest;
        return;
    case FRAME_BAD_LENGTH:
        ++m_drops.badLength;
        LinkLog(LINK_WARN, "HandleRecvData Size Error ! llpLen=%d hlpLen=%d", static_cast<int16_t>(Get16(frame + 14)),
                frame[20]);
        return;
    }
    if (!m_owner)
        return;
    LinkCounters::Increment(CNT_DISPATCHED);
    LinkCounters::Set(CNT_RECV_STEP, 2);
    ModuleInfo* record = nullptr;
    m_owner->ReadLock();
    LinkCounters::Set(CNT_RECV_STEP, 11);
    record = m_owner->FindModule(MacToKey(frame + 6));
    m_owner->Unlock();
    // A module answers on the adapter it was found on; the same address
    // showing up on another adapter is someone else, even in a scan. A module
    // that really moved falls silent, leaves the table and is found anew.
    if (record && record->Interface() != this) {
        ++m_drops.wrongAdapter;
        return;
    }
    if (scanning) {
        LinkCounters::Set(CNT_RECV_STEP, 12);
        m_owner->HandleScanReply(record, this, frame, n);
    }
    if (record) {
        LinkCounters::Set(CNT_RECV_STEP, 13);
        record->ReceivePacket(frame, n);
    } else if (!scanning) {
        ++m_drops.unknownSender;
    }
    LinkCounters::Set(CNT_RECV_STEP, 14);
    LinkCounters::Set(CNT_RECV_STEP, 3);
}
