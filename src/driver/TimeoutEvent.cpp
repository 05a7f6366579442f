/*
 * Passes arming and disarming on to the clock; destruction stops the event while its members still
 * exist.
 */
#include "driver/TimeoutEvent.h"

#include "driver/LinkClock.h"

TimeoutEvent::TimeoutEvent(LinkClock& clock, std::function<void()> fire)
    : m_clock(clock), m_fire(std::move(fire)) {}

TimeoutEvent::~TimeoutEvent() { Stop(); }

void TimeoutEvent::Start(int64_t micros) { m_clock.Start(*this, micros); }

void TimeoutEvent::Stop() { m_clock.Stop(*this); }
