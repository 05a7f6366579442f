/*
 * Turns key-press hooks and key releases into a key code, modifier bits and a phase for the key
 * filter, whose answer decides whether the event is consumed. Other events pass through.
 */
#include "hotkeys/gui/HotkeyEventFilter.h"

#include "hotkeys/HotkeyBinding.h"

#include <wx/combobox.h>
#include <wx/event.h>
#include <wx/textctrl.h>
#include <wx/window.h>

// The file stores the toolkit's own modifier bits.
static_assert(wxMOD_ALT == kModAlt && wxMOD_CONTROL == kModCtrl && wxMOD_SHIFT == kModShift && wxMOD_META == kModMeta);

bool HotkeyEventFilter::HandleEvent(wxEvent& event)
{
    const wxEventType type = event.GetEventType();
    if (type != wxEVT_CHAR_HOOK && type != wxEVT_KEY_UP)
        return false;
    auto* key = dynamic_cast<wxKeyEvent*>(&event);
    if (key == nullptr)
        return false;
    const wxWindow* focus = wxWindow::FindFocus();
    const bool textFocused = dynamic_cast<const wxTextEntry*>(focus) != nullptr;
    // Bits outside the four stored modifiers are masked off, so they cannot disturb a match.
    const int mods = key->GetModifiers() & (kModAlt | kModCtrl | kModShift | kModMeta);
    return m_keys.OnKey(key->GetKeyCode(), mods, type == wxEVT_CHAR_HOOK ? KeyPhase::Pressed : KeyPhase::Released,
                        textFocused);
}
