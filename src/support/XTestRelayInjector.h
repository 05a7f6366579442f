#pragma once

#include "support/RelayInputInjector.h"

class XTestInput;

// Injects the viewer's input as X input events.
class XTestRelayInjector final : public RelayInputInjector {
public:
    explicit XTestRelayInjector(XTestInput& input) : m_input(input) {}
    void MovePointer(int32_t x, int32_t y) override;
    void Button(uint8_t button, bool down) override;
    void Wheel(int32_t amount) override;
    void Key(uint32_t key, uint32_t character, bool down) override;

private:
    XTestInput& m_input;
};
