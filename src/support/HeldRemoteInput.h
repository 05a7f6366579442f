#pragma once

#include "support/RelayInputInjector.h"

#include <cstdint>
#include <map>
#include <set>

// Passes a supporter's input on and remembers which keys and buttons it holds
// down, so that every one of them can be let go when remote input ends: a held
// jog key must never keep the machine moving after control was taken back.
class HeldRemoteInput final : public RelayInputInjector {
public:
    explicit HeldRemoteInput(RelayInputInjector& target) : m_target(target) {}

    void MovePointer(int32_t x, int32_t y) override { m_target.MovePointer(x, y); }
    void Button(uint8_t button, bool down) override;
    void Wheel(int32_t amount) override { m_target.Wheel(amount); }
    void Key(uint32_t key, uint32_t character, bool down) override;

    bool IsButtonHeld(uint8_t button) const { return m_buttons.count(button) != 0; }
    bool IsAnythingHeld() const { return !m_buttons.empty() || !m_keys.empty(); }
    // Releases every key and button still held down.
    void ReleaseAll();

private:
    RelayInputInjector& m_target;
    std::map<uint32_t, uint32_t> m_keys; // key -> the character it was pressed with
    std::set<uint8_t> m_buttons;
};
