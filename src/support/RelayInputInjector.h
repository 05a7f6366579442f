#pragma once

#include <cstdint>

// Makes local pointer and keyboard input from the viewer's events. Called on
// the relay's receive thread, only with the operator's consent and for
// positions inside the last image sent.
class RelayInputInjector {
public:
    virtual ~RelayInputInjector() = default;
    virtual void MovePointer(int32_t x, int32_t y) = 0;
    // button: 1 left, 2 right, 3 middle.
    virtual void Button(uint8_t button, bool down) = 0;
    // amount: wheel steps as the viewer counts them, never 0.
    virtual void Wheel(int32_t amount) = 0;
    // character: a Unicode code point, or 0 when key (letters as 65..90) stands for itself.
    virtual void Key(uint32_t key, uint32_t character, bool down) = 0;
};
