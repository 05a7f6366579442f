#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <shared_mutex>

class BackEnd;

// The back-end in use now, for threads (USB device readers) that call into it
// while the GUI thread may switch between a simulation and a real machine. A
// lease keeps the back-end it holds published and alive; Publish waits until
// every lease of the old one is given back. Hold a lease only for a few calls,
// and never on the thread that publishes.
class BackEndHandle {
public:
    class Lease {
    public:
        Lease() = default;
        // Unguarded: for a back-end that outlives all its users.
        Lease(BackEnd* backEnd) : m_backEnd(backEnd) {} // NOLINT(google-explicit-constructor)
        Lease(std::nullptr_t) {}                        // NOLINT(google-explicit-constructor)

        explicit operator bool() const { return m_backEnd != nullptr; }
        BackEnd* operator->() const { return m_backEnd; }
        BackEnd& operator*() const { return *m_backEnd; }
        BackEnd* Get() const { return m_backEnd; }

    private:
        friend class BackEndHandle;
        Lease(std::shared_lock<std::shared_mutex> lock, BackEnd* backEnd) : m_lock(std::move(lock)), m_backEnd(backEnd)
        {}

        std::shared_lock<std::shared_mutex> m_lock;
        BackEnd* m_backEnd = nullptr;
    };

    BackEndHandle() = default;
    BackEndHandle(const BackEndHandle&) = delete;
    BackEndHandle& operator=(const BackEndHandle&) = delete;

    // The published back-end, held until the lease goes; empty when none.
    Lease Acquire() const;
    // Returns once nobody holds a lease of the back-end published before.
    void Publish(BackEnd* backEnd);
    // Without a lease: for the publishing thread, or for a plain look.
    BackEnd* Peek() const { return m_current.load(); }

private:
    mutable std::shared_mutex m_lock;
    std::atomic<BackEnd*> m_current{nullptr};
};
