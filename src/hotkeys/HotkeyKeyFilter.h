#pragma once

#include "hotkeys/KeyPhase.h"

class Hotkeys;

// The keyboard path for the application's event filter: call it with every
// key-down hook and key-up event; true means the event is consumed.
class HotkeyKeyFilter {
public:
    explicit HotkeyKeyFilter(Hotkeys& hotkeys) : m_hotkeys(hotkeys) {}

    bool OnKey(int code, int mod, KeyPhase phase, bool textFieldFocused);

private:
    Hotkeys& m_hotkeys;
    bool m_hasLast = false;
    int m_lastCode = 0;
    int m_lastMod = 0;
    KeyPhase m_lastPhase = KeyPhase::Released;
    bool m_lastHandled = false;
};
