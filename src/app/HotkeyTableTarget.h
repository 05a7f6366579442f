#pragma once

#include "app/HotkeyTarget.h"

class Hotkeys;

// Hands the keys the shell's key filter lets through to the hot-key table.
class HotkeyTableTarget : public HotkeyTarget {
public:
    explicit HotkeyTableTarget(Hotkeys& table) : m_table(table) {}

    bool IsEnabled() const override;
    bool Dispatch(Transition transition, int keyCode, int modifiers) override;

private:
    Hotkeys& m_table;
};
