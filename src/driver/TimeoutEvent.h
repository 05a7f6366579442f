/*
 * Ties a callback to the clock that schedules it: the owner calls Start and Stop, and the clock, a
 * friend, has access to the state, due time and map position kept here.
 */
#pragma once
// One timed callback on a LinkClock, bound to an owner's operation.

#include <cstdint>
#include <functional>
#include <map>

class LinkClock;

class TimeoutEvent {
public:
    enum State { ARMED = 1, FIRED = 2, IDLE = 3 };

    TimeoutEvent(LinkClock& clock, std::function<void()> fire);
    ~TimeoutEvent();
    TimeoutEvent(const TimeoutEvent&) = delete;
    TimeoutEvent& operator=(const TimeoutEvent&) = delete;

    void Start(int64_t micros);
    void Stop();
    void Fire() { if (m_fire) m_fire(); }
    State GetState() const { return m_state; }
    uint64_t Due() const { return m_due; }

private:
    friend class LinkClock;
    // The clock must outlive the event, whose destructor still calls it.
    LinkClock& m_clock;
    std::function<void()> m_fire;
    State m_state = IDLE;
    uint64_t m_due = 0;
    std::multimap<uint64_t, TimeoutEvent*>::iterator m_pos;
};
