#pragma once

#include <mutex>

// A short-held lock that spins briefly before it blocks. Satisfies the
// standard Lockable requirements, so std::lock_guard can hold it.
class CriticalSection {
public:
    static constexpr int SpinCount = 1024;

    CriticalSection() = default;
    virtual ~CriticalSection() = default;
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void Enter()
    {
        for (int i = 0; i < SpinCount; ++i)
            if (m_mutex.try_lock())
                return;
        m_mutex.lock();
    }
    void Leave() { m_mutex.unlock(); }

    void lock() { Enter(); }
    void unlock() { Leave(); }
    bool try_lock() { return m_mutex.try_lock(); }

protected:
    std::mutex& Mutex() { return m_mutex; }

private:
    std::mutex m_mutex;
};
