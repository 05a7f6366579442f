#pragma once

#include "handwheel/RCEvent.h"
#include "handwheel/RCEventSink.h"

#include <wx/event.h>

#include <functional>

// Brings the events of a USB hand-wheel or remote control from its reader
// thread to the GUI thread: the handler (the main window's) runs there, in
// the order the device queued them. Events still queued when the queue goes
// are dropped with it.
class RCEventQueue final : public wxEvtHandler, public RCEventSink {
public:
    explicit RCEventQueue(std::function<void(const RCEvent&)> handler) : m_handler(std::move(handler)) {}

    void QueueRCEvent(const RCEvent& event) override
    {
        CallAfter([this, event] { m_handler(event); });
    }

private:
    std::function<void(const RCEvent&)> m_handler;
};
