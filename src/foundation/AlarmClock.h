#pragma once

#include "foundation/Clock.h"
#include "foundation/InterthreadSignal.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <set>
#include <thread>
#include <vector>

class TimerEvent;

// One timer thread that fires TimerEvents in due-time order. Due times are
// microseconds on the monotonic clock given to the constructor.
class AlarmClock {
public:
    // Words of the status block the timer thread counts in.
    static constexpr int StatusWords = 39;
    static constexpr int CallbacksRunningWord = 124 / 4;
    static constexpr int LoopPassesWord = 136 / 4;

    // statusBlock: 39 words shared with the log reader; nullptr takes the
    // process-wide log client's block, or one of the clock's own without a client.
    explicit AlarmClock(Clock& clock = Clock::System(), int32_t* statusBlock = nullptr);
    virtual ~AlarmClock();
    AlarmClock(const AlarmClock&) = delete;
    AlarmClock& operator=(const AlarmClock&) = delete;

    // Microseconds on the monotonic scale; also remembered as the last seen time.
    int64_t Now();
    static int64_t AddMicros(int64_t time, int32_t micros) { return time + micros; }
    // a - b limited to +-2147483647.
    static int DiffClamped(int64_t a, int64_t b);
    bool IsDue(int64_t due) { return Now() >= due; }

    int QueuedEvents();
    // The pass and callback counters of the status block.
    int32_t LoopPasses() const;
    int32_t CallbacksRunning() const;
    // Threads now blocked in TimerEvent::Stop, waiting for a running Fire.
    int FireWaiters();
    std::thread::id TimerThreadId() const { return m_timerThreadId; }
    Clock& GetClock() const { return m_clock; }

private:
    friend class TimerEvent;

    struct DueOrder {
        bool operator()(const TimerEvent* a, const TimerEvent* b) const;
    };

    void TimerThreadMain();
    void ClockLoop();
    // Lock held: moves all due times so the first is due now, after the time
    // went backwards.
    void ShiftDueTimes();
    // Lock held: the backward-jump test before arming or waiting.
    bool TimeWentBack();

    // Lock held (called by TimerEvent).
    void Attach(TimerEvent* ev);
    void Detach(TimerEvent* ev);
    void Insert(TimerEvent* ev);
    void Remove(TimerEvent* ev);
    bool OnTimerThread() const { return std::this_thread::get_id() == m_timerThreadId; }

    void Count(int word, int delta);

    Clock& m_clock;
    InterthreadSignal m_signal;
    using Queue = std::set<TimerEvent*, DueOrder>;
    // Lock held: keeps a node taken off the queue for the next event put on it.
    void KeepNode(Queue::node_type node);

    Queue m_queue;
    // Nodes of the events not on the queue, one for each: arming a timer in a
    // poll loop allocates nothing.
    std::vector<Queue::node_type> m_spareNodes;
    std::set<TimerEvent*> m_members; // every event bound to this clock
    std::atomic<bool> m_running{false};
    bool m_stopping = false;        // guarded by the lock; closes the lost wake-up at shutdown
    TimerEvent* m_firing = nullptr; // guarded by the lock
    int m_fireWaiters = 0;          // guarded by the lock
    std::condition_variable_any m_fireDone;
    std::atomic<int64_t> m_lastSeen{0};
    int64_t m_lastChecked = 0;
    int32_t m_ownStatus[StatusWords] = {};
    int32_t* m_status;
    std::thread::id m_timerThreadId;
    std::thread m_thread;
};
