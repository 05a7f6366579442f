#pragma once
// An opened adapter with its receive thread.

#include "driver/InterfaceInfo.h"
#include "driver/LinkFrame.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

class KestInternal;

class NetInterface : public InterfaceInfo {
public:
    // Frames the receive path threw away, by reason.
    struct Drops {
        std::atomic<uint32_t> shortFrames{0};
        std::atomic<uint32_t> notLink{0};
        std::atomic<uint32_t> ownEcho{0};
        std::atomic<uint32_t> foreignDest{0};
        std::atomic<uint32_t> badLength{0};
        std::atomic<uint32_t> unknownSender{0};
        std::atomic<uint32_t> wrongAdapter{0};
    };

    explicit NetInterface(KestInternal* owner);
    ~NetInterface() override;

    bool StartReadThread();
    void StopReadThread();
    // Checks one received frame and routes it to its module.
    void DispatchFrame(const uint8_t* frame, size_t n);
    void TakeWaitingFrames() override;
    void Suspend();
    void Resume();
    int Users();
    const Drops& GetDrops() const { return m_drops; }
    // Sets name and MAC of an adapter that has no socket (tests, tools).
    void SetIdentity(const char* deviceName, const uint8_t mac[6]);
    // Opens the adapter's socket again, on its receive thread when it runs:
    // that thread reads the socket, and the thread that opened it first
    // decides where the name is looked up. Waits for the outcome.
    bool Reopen();

private:
    void ReadThread();
    // Answers every request up to ticket.
    void ReopenOnReadThread(uint64_t ticket);

    KestInternal* m_owner;
    std::thread m_thread;
    std::atomic<bool> m_cancel{false};
    std::mutex m_lock;
    std::condition_variable m_signal;
    // Held while frames are taken from the socket and routed, so that they
    // reach their modules in the order they came.
    std::mutex m_receiveLock;
    int m_users = 0;
    // Reopen requests: asked by any thread, done by the receive thread.
    std::atomic<uint64_t> m_reopenAsked{0};
    uint64_t m_reopenDone = 0; // under m_lock
    bool m_reopenResult = false;
    std::condition_variable m_reopened;
    Drops m_drops;
};
