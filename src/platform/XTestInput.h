#pragma once

#include <bitset>
#include <cstdint>

#include <memory>

typedef struct _XDisplay Display;

// Local pointer and keyboard input through the X test extension (X11 and XWayland), on a display
// connection of its own that only the relay's receive thread uses.
class XTestInput {
public:
    // None without an X display or the test extension: remote support is then view only.
    static std::unique_ptr<XTestInput> Open();
    ~XTestInput();
    XTestInput(const XTestInput&) = delete;
    XTestInput& operator=(const XTestInput&) = delete;

    // button: 1 left, 2 right, 3 middle; wheel: 120 units a click.
    void MovePointer(int32_t x, int32_t y);
    void Button(uint8_t button, bool down);
    void Wheel(int32_t amount);
    void Key(uint32_t key, uint32_t character, bool down);

    // The X key symbol of a viewer key code (Windows virtual-key numbering), 0 when unknown.
    static unsigned long KeySymOfKey(uint32_t key);
    // The X key symbol of a Unicode character.
    static unsigned long KeySymOfCharacter(uint32_t character);

private:
    explicit XTestInput(Display* display);
    void PressKeySym(unsigned long keysym, bool down);

    Display* m_display;
    // Keys and buttons pressed and not yet released: a session that ends
    // between a press and its release must not leave them held (a held
    // arrow key repeats, and arrow keys jog).
    std::bitset<256> m_heldKeys;
    std::bitset<4> m_heldButtons;
};
