/*
 * Records each press and release before passing it on, so that ReleaseAll can send the releases
 * still owed.
 */
#include "support/HeldRemoteInput.h"

void HeldRemoteInput::Button(uint8_t button, bool down)
{
    if (down)
        m_buttons.insert(button);
    else
        m_buttons.erase(button);
    m_target.Button(button, down);
}

void HeldRemoteInput::Key(uint32_t key, uint32_t character, bool down)
{
    // A repeated press keeps the first character, since emplace does not overwrite.
    if (down)
        m_keys.emplace(key, character);
    else
        m_keys.erase(key);
    m_target.Key(key, character, down);
}

void HeldRemoteInput::ReleaseAll()
{
    // Goes straight to the target: the own Key would erase from the map while this loop walks it.
    for (const auto& [key, character] : m_keys)
        m_target.Key(key, character, false);
    m_keys.clear();
    for (uint8_t button : m_buttons)
        m_target.Button(button, false);
    m_buttons.clear();
}
