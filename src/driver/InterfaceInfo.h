#pragma once
// One network adapter of the module link: name, own MAC and the raw socket.

#include "platform/PacketDriver.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <shared_mutex>

class InterfaceInfo {
public:
    InterfaceInfo() = default;
    virtual ~InterfaceInfo();
    InterfaceInfo(const InterfaceInfo&) = delete;
    InterfaceInfo& operator=(const InterfaceInfo&) = delete;

    // Sends one frame: 0 on success, -1 on failure.
    virtual int SendAdapterFrame(const uint8_t* bytes, size_t length);
    // Routes the module frames already waiting to be read, on the calling
    // thread: a receive thread the host was slow to run must not make a
    // module that answered look silent. None without a receive path.
    virtual void TakeWaitingFrames() {}
    bool Open(const char* deviceName, const char* description, const uint8_t mac[6]);
    void CloseAdapter();

    const char* DeviceName() const { return m_deviceName; }
    const uint8_t* Mac() const { return m_mac; }
    bool IsOpened() const { return m_opened; }

    void SetSuspend() { m_suspend = true; }
    void ClearSuspend() { m_suspend = false; }
    bool SuspendRequested() const { return m_suspend; }

protected:
    // The adapter's socket anew by its name: one that went away and came
    // back has a new index, and the old socket is dead.
    bool OpenSocket();
    // Whether Open gave this adapter a socket of its own (not one of a test's).
    bool HasOwnSocket() const { return m_ownSocket; }

    char m_deviceName[64] = {};
    char m_description[256] = {};
    uint8_t m_mac[6] = {};
    PacketDriver m_driver;
    // Senders share the socket; closing or opening it waits for them.
    std::shared_mutex m_socketLock;
    std::atomic<bool> m_suspend{false};
    std::atomic<bool> m_opened{false};
    bool m_ownSocket = false;
};
