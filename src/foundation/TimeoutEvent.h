#pragma once

#include "foundation/TimerEvent.h"

#include <functional>

// A timer event that calls a member function of its owner when it fires.
class TimeoutEvent : public TimerEvent {
public:
    explicit TimeoutEvent(AlarmClock* clock) : TimerEvent(clock) {}
    ~TimeoutEvent() override;

    // Stops the event first, so the handler never changes under a running Fire.
    template <typename Owner> void SetHandler(Owner* owner, void (Owner::*method)())
    {
        Stop();
        if (owner)
            m_handler = [owner, method] { (owner->*method)(); };
        else
            m_handler = nullptr;
    }
    void SetHandler(std::function<void()> handler);
    void ClearHandler();

protected:
    void Fire() override;

private:
    std::function<void()> m_handler;
};
