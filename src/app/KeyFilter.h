#pragma once

#include "app/HotkeyTarget.h"

// Sits in front of every window and gives keyboard events to the hot keys
// first. A key held down reaches them once going down and once coming up:
// the auto-repeat copies are swallowed. Keys typed into a field stay there;
// Escape and the function keys reach the hot keys from anywhere. Escape while
// a modal box is open closes the box; while the machine works it reaches the
// hot keys as well, so that it stops the machine as in the main window. Key
// codes are the GUI toolkit's.
class KeyFilter {
public:
    static constexpr int KeyEscape = 27;
    static constexpr int KeyF1 = 340;
    static constexpr int KeyF24 = 363;

    enum class Verdict { PassOn, Handled };

    struct Key {
        HotkeyTarget::Transition transition;
        int code;
        bool focusInTextControl; // any field that takes typed keys
        int modifiers = 0;       // Ctrl+J and J are different hot keys
        // A modal box is open, or a box that stays open beside the main
        // window has the keyboard: Escape is the box's.
        bool modalBoxOpen = false;
        // The toolkit's time of the event, 0 unknown: a press in the
        // toolkit's own box may be shown twice.
        unsigned long time = 0;
    };

    // Every key but Escape and F1 to F24 may be text input.
    static bool IsTextEntryKey(int code) { return code != KeyEscape && (code < KeyF1 || code > KeyF24); }

    // The table may be set later; nullptr: no hot keys, every key passes.
    void SetTarget(HotkeyTarget* target) { m_target = target; }

    Verdict Filter(const Key& key);

    // A window of ours got or lost the keyboard.
    void WindowActivated(bool active);
    // The events have been handled (the toolkit is idle). When no window of
    // ours has the keyboard after one lost it, another program has it, and
    // the release of a key held now goes there: its next press here is a new
    // press. A dialog of ours still shows us the release: a held key stays held.
    void EventsSettled();

private:
    // To the hot keys once per press and once per release.
    Verdict Dispatch(const Key& key);

    HotkeyTarget* m_target = nullptr;
    bool m_haveLast = false;
    HotkeyTarget::Transition m_lastTransition = HotkeyTarget::Transition::Up;
    int m_lastCode = 0;
    int m_lastModifiers = 0;
    int m_activeWindows = 0;
    bool m_windowLost = false;
    unsigned long m_boxEscTime = 0;
};
