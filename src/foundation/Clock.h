#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

// Source of monotonic time for due times and timed waits. Everything that
// waits on time takes a Clock so that tests can drive it with FakeClock.
class Clock {
public:
    virtual ~Clock() = default;

    // Monotonic time in nanoseconds; never goes backwards on the real clock.
    virtual int64_t NowNanos() const = 0;
    int64_t NowMicros() const { return NowNanos() / 1000; }

    // Waits on cv (lock held by the caller) until it is notified, a spurious
    // wake-up happens, or NowMicros() reaches deadlineMicros. Returns false
    // when the deadline has been reached, true otherwise. Callers re-test
    // their condition after every return.
    virtual bool WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, int64_t deadlineMicros) = 0;

    // Blocks the calling thread until NowMicros() reaches deadlineMicros.
    virtual void SleepUntil(int64_t deadlineMicros) = 0;
    void SleepFor(int64_t micros) { SleepUntil(NowMicros() + micros); }

    // True when no wait takes real time: the time jumps to each deadline at
    // once and nothing can happen between two of them. Work paced in steps of
    // this clock may then take many steps in one.
    virtual bool IsVirtual() const { return false; }

    // The process-wide real clock (CLOCK_MONOTONIC).
    static Clock& System();

    // Wall-clock time in microseconds since 1970 (UTC); only for log stamps.
    static int64_t WallMicros();
};
