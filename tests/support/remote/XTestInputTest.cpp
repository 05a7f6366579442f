/*
 * Drives XTestInput on the test display and reads the outcome back over a second Xlib connection,
 * so the checks rest on what the X server reports. One test moves the pointer; another holds a key
 * and a button and expects both up once the input object is gone. The last opens no display and
 * checks how viewer key codes and characters become keysyms.
 */
#include "platform/XTestInput.h"

#include "support/gui/GuiTest.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <utility>

namespace {

class XTestInputTest : public GuiTest {};

TEST_F(XTestInputTest, MovesThePointerOfTheDisplay)
{
    auto input = XTestInput::Open();
    ASSERT_TRUE(input) << "the test display has no test extension";
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    // Two different points, so a pointer that already stood on one of them cannot pass for a move.
    for (const auto& [x, y] : {std::pair{17, 29}, std::pair{640, 480}}) {
        input->MovePointer(x, y);
        Window root, child;
        int rootX = -1, rootY = -1, winX, winY;
        unsigned mask;
        XSync(display, False);
        XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &winX, &winY, &mask);
        EXPECT_EQ(rootX, x);
        EXPECT_EQ(rootY, y);
    }
    XCloseDisplay(display);
}

// A session that ends between a press and its release leaves nothing held
// on the display, where a held key would repeat.
TEST_F(XTestInputTest, KeysAndButtonsStillDownAreReleasedWhenTheInputCloses)
{
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const KeyCode left = XKeysymToKeycode(display, XK_Left);
    ASSERT_NE(left, 0);
    const auto state = [display, left] {
        XSync(display, False);
        char keys[32] = {};
        XQueryKeymap(display, keys);
        Window root, child;
        int rootX, rootY, winX, winY;
        unsigned mask = 0;
        XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &winX, &winY, &mask);
        // The keymap has one bit per keycode, eight to a byte: keycode 113 would be byte 14, bit
        // 1.
        return std::pair{(keys[left / 8] >> (left % 8) & 1) != 0, (mask & Button1Mask) != 0};
    };
    {
        auto input = XTestInput::Open();
        ASSERT_TRUE(input) << "the test display has no test extension";
        input->MovePointer(5, 5);
        // 37 is the viewer's code for the left arrow, the key whose keycode the state check looks
        // up.
        input->Key(37, 0, true);
        input->Button(1, true);
        EXPECT_EQ(state(), std::pair(true, true)) << "held while the session runs";
    }
    EXPECT_EQ(state(), std::pair(false, false)) << "released when it ends";
    XCloseDisplay(display);
}

TEST(XTestInputKeys, ViewerKeysMapToXSymbols)
{
    struct Case {
        uint32_t key;
        unsigned long keysym;
    };
    // Letters arrive as capitals and give the lower-case keysym; codes without a mapping, 'a'
    // among them, give 0.
    const Case keys[] = {{'A', XK_a},       {'Z', XK_z},   {'0', XK_0},  {13, XK_Return},
                         {8, XK_BackSpace}, {37, XK_Left}, {112, XK_F1}, {123, XK_F12},
                         {46, XK_Delete},   {0, 0},        {255, 0},     {'a', 0}};
    for (const Case& c : keys)
        EXPECT_EQ(XTestInput::KeySymOfKey(c.key), c.keysym) << c.key;
    EXPECT_EQ(XTestInput::KeySymOfCharacter('x'), static_cast<unsigned long>('x'));
    EXPECT_EQ(XTestInput::KeySymOfCharacter(228), 228ul);
    // Beyond Latin-1 the keysym is the code point plus 0x01000000; 0x110000 lies past the last
    // Unicode code point and gives 0.
    EXPECT_EQ(XTestInput::KeySymOfCharacter(0x20ac), 0x010020acul);
    EXPECT_EQ(XTestInput::KeySymOfCharacter(0x110000), 0ul);
}

} // namespace
