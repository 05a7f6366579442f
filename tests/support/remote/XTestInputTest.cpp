#include "platform/XTestInput.h"

#include "support/gui/GuiTest.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

class XTestInputTest : public GuiTest {};

TEST_F(XTestInputTest, MovesThePointerOfTheDisplay)
{
    auto input = XTestInput::Open();
    ASSERT_TRUE(input) << "the test display has no test extension";
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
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

TEST(XTestInputKeys, ViewerKeysMapToXSymbols)
{
    struct Case {
        uint32_t key;
        unsigned long keysym;
    };
    const Case keys[] = {{'A', XK_a},       {'Z', XK_z},   {'0', XK_0},  {13, XK_Return},
                         {8, XK_BackSpace}, {37, XK_Left}, {112, XK_F1}, {123, XK_F12},
                         {46, XK_Delete},   {0, 0},        {255, 0},     {'a', 0}};
    for (const Case& c : keys)
        EXPECT_EQ(XTestInput::KeySymOfKey(c.key), c.keysym) << c.key;
    EXPECT_EQ(XTestInput::KeySymOfCharacter('x'), static_cast<unsigned long>('x'));
    EXPECT_EQ(XTestInput::KeySymOfCharacter(228), 228ul);
    EXPECT_EQ(XTestInput::KeySymOfCharacter(0x20ac), 0x010020acul);
    EXPECT_EQ(XTestInput::KeySymOfCharacter(0x110000), 0ul);
}

} // namespace
