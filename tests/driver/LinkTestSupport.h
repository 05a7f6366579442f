/*
 * Gives tests both sides of a link without a network: frames laid out as a module sends them, and
 * adapters whose outgoing frames are kept for inspection. Both adapters put what they are asked to
 * send into a FrameLog and report success with 0. The log is guarded by a mutex, so one thread can
 * send while the test reads. StatusBody makes a body for ModuleFrame, and IdentFrame calls
 * ModuleFrame itself.
 */
#pragma once
// Fakes shared by the link tests: an adapter that records frames and a
// wait helper that spins (yielding) on a condition instead of sleeping.

#include "driver/InterfaceInfo.h"
#include "driver/LinkFrame.h"
#include "driver/NetInterface.h"

#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace linktest {
using Bytes = std::vector<uint8_t>;

inline const uint8_t kHost[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x01};
inline const uint8_t kModule[6] = {0x00, 0x1E, 0xA1, 0xB2, 0xC3, 0xD4};

// Waits for a condition another thread (the alarm-clock thread) makes true.
inline bool WaitFor(const std::function<bool()>& cond, int seconds = 10)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    // The condition is tested before the clock, so one that already holds succeeds even with a
    // timeout of 0. It runs on the calling thread and must do its own locking.
    while (!cond()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::yield();
    }
    return true;
}

class FrameLog {
public:
    void Add(const uint8_t* b, size_t n)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_frames.emplace_back(b, b + n);
    }
    // Swapping empties the log, so the next call returns only frames sent since this one.
    std::vector<Bytes> Take()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        std::vector<Bytes> out;
        out.swap(m_frames);
        return out;
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_frames.size();
    }
    // Called by FakeNetInterface after Add has released the lock, so it may use Take or Count. It
    // is read without the lock: set it before another thread can send.
    std::function<void(const uint8_t*, size_t)> onSend;

private:
    std::mutex m_lock;
    std::vector<Bytes> m_frames;
};

class FakeAdapter : public InterfaceInfo {
public:
    FrameLog log;
    int SendAdapterFrame(const uint8_t* b, size_t n) override
    {
        log.Add(b, n);
        return 0;
    }
};

class FakeNetInterface : public NetInterface {
public:
    FakeNetInterface(KestInternal* owner, const char* name, const uint8_t mac[6]) : NetInterface(owner)
    {
        SetIdentity(name, mac);
    }
    FrameLog log;
    int SendAdapterFrame(const uint8_t* b, size_t n) override
    {
        log.Add(b, n);
        if (log.onSend)
            log.onSend(b, n);
        return 0;
    }
};

// A module frame with a message: type, body; header fields as given.
inline Bytes ModuleFrame(uint16_t sn, uint8_t an, uint8_t ab, uint8_t type, const Bytes& body,
                         const uint8_t* dst = kHost, const uint8_t* src = kModule)
{
    Bytes f(20, 0);
    LinkFrame::Header h;
    std::memcpy(h.dst, dst, 6);
    std::memcpy(h.src, src, 6);
    // Covers the length byte, the type byte and the body: 8 body bytes give 10 and a frame of 30
    // bytes. The length byte limits the body to 255.
    h.llpLen = static_cast<uint16_t>(2 + body.size());
    h.sn = sn;
    h.an = an;
    h.ab = ab;
    LinkFrame::WriteHeader(f.data(), h);
    f.push_back(static_cast<uint8_t>(body.size()));
    f.push_back(type);
    f.insert(f.end(), body.begin(), body.end());
    return f;
}

// Status body: gauge, reference, flags, inputs, counts.
inline Bytes StatusBody(uint16_t gauge, uint16_t ref, uint8_t flags, uint32_t inputs,
                        const std::vector<int32_t>& counts = {})
{
    // Only the low 24 bits of inputs are sent.
    Bytes b = {static_cast<uint8_t>(gauge),
               static_cast<uint8_t>(gauge >> 8),
               static_cast<uint8_t>(ref),
               static_cast<uint8_t>(ref >> 8),
               flags,
               static_cast<uint8_t>(inputs),
               static_cast<uint8_t>(inputs >> 8),
               static_cast<uint8_t>(inputs >> 16)};
    for (int32_t c : counts)
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(c) >> (8 * i)));
    return b;
}

inline Bytes IdentFrame(const char* text, const uint8_t* dst = kHost, const uint8_t* src = kModule)
{
    // The text goes in without its terminator; the length byte tells where it ends.
    return ModuleFrame(0, 0, 0xFF, 255, Bytes(text, text + std::strlen(text)), dst, src);
}
} // namespace linktest
