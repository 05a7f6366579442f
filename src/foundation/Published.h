#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>

// One value shared between threads as an immutable snapshot. Readers copy the
// current pointer under a lock held only for that copy and then read without
// any lock; a writer builds a new value and swaps it in. A reader therefore
// sees one whole value, never one a writer is changing.
template <class T> class Published {
public:
    Published() = default;
    explicit Published(std::shared_ptr<const T> value) : m_value(std::move(value)) {}

    std::shared_ptr<const T> Get() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_value;
    }

    void Publish(std::shared_ptr<const T> value)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_value.swap(value);
        m_version.fetch_add(1, std::memory_order_release);
    }

    // Counts the values published; read without the lock. A Get after reading
    // n returns the value of publication n or a later one.
    uint64_t Version() const { return m_version.load(std::memory_order_acquire); }

private:
    mutable std::mutex m_lock;
    std::shared_ptr<const T> m_value;
    std::atomic<uint64_t> m_version{0};
};
