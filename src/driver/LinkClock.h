#pragma once
// Time source and timer queue of the module link. The real clock runs one
// timer thread; the manual clock is advanced by its owner (tests, tools) and
// fires due events on the advancing thread.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>

class TimeoutEvent;

class LinkClock {
public:
    virtual ~LinkClock() = default;
    // Monotonic time in microseconds.
    virtual uint64_t Now() const = 0;
    virtual void Sleep(uint64_t micros) = 0;

    // A value of 0 or less leaves the event stopped.
    void Start(TimeoutEvent& event, int64_t micros);
    void Stop(TimeoutEvent& event);
    size_t ArmedCount();

protected:
    // Takes the earliest event due at or before now out of the queue (state
    // fired), or returns null and the next due time (0 when none).
    TimeoutEvent* TakeDue(uint64_t now, uint64_t* nextDue);
    // The queue's head changed; a timer thread re-evaluates its wait.
    virtual void Wake() {}
    void ClearQueueLocked();

    std::mutex m_lock;
    std::multimap<uint64_t, TimeoutEvent*> m_queue;
};

class ThreadLinkClock : public LinkClock {
public:
    ThreadLinkClock();
    ~ThreadLinkClock() override;
    uint64_t Now() const override;
    void Sleep(uint64_t micros) override;

protected:
    void Wake() override;

private:
    void Run();
    std::condition_variable m_cond;
    bool m_stop = false;
    std::thread m_thread;
};

class ManualLinkClock : public LinkClock {
public:
    explicit ManualLinkClock(uint64_t start = 1000000) : m_now(start) {}
    uint64_t Now() const override { return m_now.load(); }
    // Advances the time; a sleeping caller advances it by itself.
    void Sleep(uint64_t micros) override { Advance(micros); }
    // Moves the time forward and fires every event that falls due, in order,
    // each at its own due time.
    void Advance(uint64_t micros);
    // Time of the earliest armed event, 0 when none.
    uint64_t NextDue();

private:
    std::atomic<uint64_t> m_now;
};
