/*
 * Carries input changes through the event queue with the phase encoded as the event type, from
 * which GetChange rebuilds what Queue was given.
 */
#include "hotkeys/gui/HardKeyEvent.h"

wxDEFINE_EVENT(EVT_HARDKEY_PRESSED, HardKeyEvent);
wxDEFINE_EVENT(EVT_HARDKEY_RELEASED, HardKeyEvent);

HardKeyEvent::HardKeyEvent(wxEventType type, int action) : wxEvent(0, type), m_actionNum(action)
{}

HardKeyChange HardKeyEvent::GetChange() const
{
    return {m_actionNum, GetEventType() == EVT_HARDKEY_PRESSED ? KeyPhase::Pressed : KeyPhase::Released};
}

void HardKeyEvent::Queue(wxEvtHandler& target, const std::vector<HardKeyChange>& changes)
{
    for (const HardKeyChange& c : changes) {
        auto* event =
            new HardKeyEvent(c.m_phase == KeyPhase::Pressed ? EVT_HARDKEY_PRESSED : EVT_HARDKEY_RELEASED, c.m_action);
        event->SetEventObject(&target);
        // QueueEvent takes ownership of the heap event, so nothing is deleted here.
        target.QueueEvent(event);
    }
}
