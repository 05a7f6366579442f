#pragma once

#include "hotkeys/HotkeyKeyFilter.h"

class Hotkeys;
class wxEvent;

// The hot-key part of the application's event filter: give it every event;
// true means a hot key consumed it and nothing else may see it.
class HotkeyEventFilter {
public:
    explicit HotkeyEventFilter(Hotkeys& hotkeys) : m_keys(hotkeys) {}

    bool HandleEvent(wxEvent& event);

private:
    HotkeyKeyFilter m_keys;
};
