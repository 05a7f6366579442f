#pragma once

#include <atomic>
#include <cstdint>

class AlarmClock;

// A callback armed on the alarm clock. Fire runs on the timer thread, outside
// the clock's lock, and may Start or Stop events, itself included.
//
// Stop and the destructor wait for a Fire of this event that is running on
// the timer thread (unless called from inside it). A derived class whose Fire
// uses its own members must call Stop() in its own destructor, before those
// members go. Events are destroyed before their clock.
class TimerEvent {
public:
    enum State : int { Destroyed = 0, Armed = 1, Fired = 2, Idle = 3 };

    explicit TimerEvent(AlarmClock* clock);
    virtual ~TimerEvent();
    TimerEvent(const TimerEvent&) = delete;
    TimerEvent& operator=(const TimerEvent&) = delete;

    // Arms the event to fire micros from now; an armed event is re-armed.
    // A value <= 0 only disarms.
    void Start(int micros);
    // Disarms the event and waits for a running Fire of it to end.
    void Stop();

    int GetState() const { return m_state.load(std::memory_order_acquire); }
    int64_t GetDue() const { return m_due; }
    AlarmClock* GetClock() const { return m_clock; }

protected:
    virtual void Fire() {}

private:
    friend class AlarmClock;

    int64_t m_due = 0; // guarded by the clock's lock
    std::atomic<int> m_state{Idle};
    AlarmClock* m_clock;
};
