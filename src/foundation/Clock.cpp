/*
 * Implements the real clock on steady_clock and hands out one instance for the whole process. Time
 * readings and deadlines share the steady clock's epoch, so a deadline made from NowMicros()
 * converts directly to a time point.
 */
#include "foundation/Clock.h"

#include <chrono>
#include <thread>

namespace {

// Beyond this the nanosecond time point would overflow: wait without limit.
constexpr int64_t kForever = INT64_MAX / 1000 - 1;

class SteadyClock final : public Clock {
public:
    int64_t NowNanos() const override
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    bool WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, int64_t deadlineMicros) override
    {
        // A deadline this far off counts as never reached, so the result is true after any
        // wake-up.
        if (deadlineMicros >= kForever) {
            cv.wait(lock);
            return true;
        }
        const std::chrono::steady_clock::time_point deadline{std::chrono::microseconds(deadlineMicros)};
        // A spurious wake-up also counts as no_timeout, so true does not prove a notification.
        return cv.wait_until(lock, deadline) == std::cv_status::no_timeout;
    }

    void SleepUntil(int64_t deadlineMicros) override
    {
        if (deadlineMicros >= kForever)
            deadlineMicros = kForever;
        std::this_thread::sleep_until(std::chrono::steady_clock::time_point{std::chrono::microseconds(deadlineMicros)});
    }
};

} // namespace

Clock& Clock::System()
{
    // Built on the first call; the language makes this initialisation thread-safe.
    static SteadyClock clock;
    return clock;
}

int64_t Clock::WallMicros()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}
