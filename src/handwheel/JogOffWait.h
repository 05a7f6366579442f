#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

class Clock;

// The reader's wait after a jog-off event until the GUI thread has ended
// the back-end's wheel jog: bounded, and cut short when the device is
// being deleted (the GUI thread then waits for the reader itself).
class JogOffWait {
public:
    static constexpr int64_t kMaxMicros = 500000;
    static constexpr int64_t kPollMicros = 10000;

    explicit JogOffWait(Clock& clock) : m_clock(clock) {}

    void Wait(const std::function<bool()>& jogOn);
    void Stop();

private:
    Clock& m_clock;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_stopping = false;
};
