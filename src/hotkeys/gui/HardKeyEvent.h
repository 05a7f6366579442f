#pragma once

#include "hotkeys/HardKeyChange.h"

#include <vector>

#include <wx/event.h>

// A change of a hardware input bound as a hot key, queued from the poll on
// the main timer and dispatched later from the event loop.
class HardKeyEvent : public wxEvent {
public:
    HardKeyEvent(wxEventType type, int action);
    HardKeyEvent(const HardKeyEvent& other) = default;

    int GetAction() const { return m_actionNum; }
    HardKeyChange GetChange() const;
    wxEvent* Clone() const override { return new HardKeyEvent(*this); }

    // Queues one event per change, in order, to `target`.
    static void Queue(wxEvtHandler& target, const std::vector<HardKeyChange>& changes);

private:
    int m_actionNum;
};

wxDECLARE_EVENT(EVT_HARDKEY_PRESSED, HardKeyEvent);
wxDECLARE_EVENT(EVT_HARDKEY_RELEASED, HardKeyEvent);
