/*
 * Forwards the key filter's questions and keys to the hot-key table, translating each transition
 * into the table's key phase.
 */
#include "app/HotkeyTableTarget.h"

#include "hotkeys/Hotkeys.h"

bool HotkeyTableTarget::IsEnabled() const
{
    return m_table.IsEnabled();
}

bool HotkeyTableTarget::Dispatch(Transition transition, int keyCode, int modifiers)
{
    return m_table.DispatchKey(keyCode, modifiers,
                               transition == Transition::Down ? KeyPhase::Pressed : KeyPhase::Released);
}
