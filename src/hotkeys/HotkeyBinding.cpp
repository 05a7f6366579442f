/*
 * Builds the four kinds of binding and compares them. Each factory sets the kind and the fields
 * belonging to it and leaves the rest at their defaults. SameKey compares only what identifies the
 * key, while operator== compares the stored content.
 */
#include "hotkeys/HotkeyBinding.h"

#include <utility>

HotkeyBinding HotkeyBinding::Keyboard(int code, int mod, std::string text)
{
    HotkeyBinding b;
    b.m_type = static_cast<int>(HotkeyType::Keyboard);
    b.m_code = code;
    b.m_mod = mod;
    b.m_char = std::move(text);
    return b;
}

HotkeyBinding HotkeyBinding::Hardware(int sigNum)
{
    HotkeyBinding b;
    b.m_type = static_cast<int>(HotkeyType::HardwareSignal);
    b.m_sigNum = sigNum;
    return b;
}

HotkeyBinding HotkeyBinding::Remote(int key)
{
    HotkeyBinding b;
    b.m_type = static_cast<int>(HotkeyType::UsbRemote);
    b.m_key = key;
    return b;
}

HotkeyBinding HotkeyBinding::FunctionButton(int button)
{
    HotkeyBinding b;
    b.m_type = static_cast<int>(HotkeyType::FunctionButton);
    b.m_key = button;
    return b;
}

bool HotkeyBinding::SameKey(const HotkeyBinding& other) const
{
    // Remote keys and function buttons share m_key, so remote key 5 and button 5 differ only by
    // kind.
    if (m_type != other.m_type)
        return false;
    switch (static_cast<HotkeyType>(m_type)) {
    case HotkeyType::Keyboard:
        return m_code == other.m_code && m_mod == other.m_mod;
    case HotkeyType::HardwareSignal:
        return m_sigNum == other.m_sigNum;
    case HotkeyType::UsbRemote:
    case HotkeyType::FunctionButton:
        return m_key == other.m_key;
    }
    return false; // unknown kinds can be stored but never match
}

bool HotkeyBinding::operator==(const HotkeyBinding& other) const
{
    // m_state is left out because it is not stored. Two keyboard bindings that differ only in
    // m_char are unequal here, though SameKey holds for them.
    return m_type == other.m_type && m_char == other.m_char && m_code == other.m_code && m_mod == other.m_mod &&
           m_sigNum == other.m_sigNum && m_key == other.m_key;
}
