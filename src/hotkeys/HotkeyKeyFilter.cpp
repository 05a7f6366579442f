#include "hotkeys/HotkeyKeyFilter.h"

#include "hotkeys/Hotkeys.h"

bool HotkeyKeyFilter::OnKey(int code, int mod, KeyPhase phase, bool textFieldFocused)
{
    if (!m_hotkeys.IsEnabled())
        return false;
    if (textFieldFocused && Hotkeys::IsTextEntryKey(code))
        return false;
    // Auto-repeat: a held key sends key-downs until its key-up; the action
    // sees the first one only. Repeats of an unbound key go their normal way.
    if (m_hasLast && code == m_lastCode && mod == m_lastMod && phase == m_lastPhase)
        return m_lastHandled;
    m_hasLast = true;
    m_lastCode = code;
    m_lastMod = mod;
    m_lastPhase = phase;
    m_lastHandled = m_hotkeys.DispatchKey(code, mod, phase);
    return m_lastHandled;
}
