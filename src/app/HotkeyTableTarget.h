#pragma once

#include "app/HotkeyTarget.h"

#include <functional>
#include <utility>

class Hotkeys;

// Hands the keys the shell's key filter lets through to the hot-key table.
class HotkeyTableTarget : public HotkeyTarget {
public:
    // machineWorking: the window's answer whether a stop has something to end.
    HotkeyTableTarget(Hotkeys& table, std::function<bool()> machineWorking)
        : m_table(table), m_machineWorking(std::move(machineWorking))
    {}

    bool IsEnabled() const override;
    bool MachineWorking() const override { return m_machineWorking && m_machineWorking(); }
    bool Dispatch(Transition transition, int keyCode, int modifiers) override;

private:
    Hotkeys& m_table;
    std::function<bool()> m_machineWorking;
};
