/*
 * Injects pointer, button, wheel and key events into the local X display through the XTest
 * extension. Open yields an object only when the libraries load, a display connects and the server
 * has the extension, so the other methods call through the bound pointers unchecked. Viewer
 * buttons and keys are translated to X numbers, sent and synchronised at once, and those held down
 * are recorded so that the destructor can release them.
 */
#include "platform/XTestInput.h"

#include "platform/SharedLibrary.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdlib>

namespace {

// The viewer counts left, right, middle; X counts left, middle, right.
constexpr unsigned XButtons[] = {0, 1, 3, 2};

// Only remote support injects input, so the X libraries load on its first use.
struct XApi {
    SharedLibrary x11{"libX11.so.6"};
    SharedLibrary xtst{"libXtst.so.6"};
    decltype(&::XOpenDisplay) XOpenDisplay = nullptr;
    decltype(&::XCloseDisplay) XCloseDisplay = nullptr;
    decltype(&::XSync) XSync = nullptr;
    decltype(&::XKeysymToKeycode) XKeysymToKeycode = nullptr;
    decltype(&::XTestQueryExtension) XTestQueryExtension = nullptr;
    decltype(&::XTestFakeKeyEvent) XTestFakeKeyEvent = nullptr;
    decltype(&::XTestFakeButtonEvent) XTestFakeButtonEvent = nullptr;
    decltype(&::XTestFakeMotionEvent) XTestFakeMotionEvent = nullptr;

    XApi()
    {
        x11.Bind(XOpenDisplay, "XOpenDisplay");
        x11.Bind(XCloseDisplay, "XCloseDisplay");
        x11.Bind(XSync, "XSync");
        x11.Bind(XKeysymToKeycode, "XKeysymToKeycode");
        xtst.Bind(XTestQueryExtension, "XTestQueryExtension");
        xtst.Bind(XTestFakeKeyEvent, "XTestFakeKeyEvent");
        xtst.Bind(XTestFakeButtonEvent, "XTestFakeButtonEvent");
        xtst.Bind(XTestFakeMotionEvent, "XTestFakeMotionEvent");
    }
    bool Usable() const { return x11.Usable() && xtst.Usable(); }
};

// Valid for every XTestInput: Open makes none without it.
const XApi& X()
{
    static const XApi api;
    return api;
}

} // namespace

std::unique_ptr<XTestInput> XTestInput::Open()
{
    if (!X().Usable())
        return nullptr;
    Display* display = X().XOpenDisplay(nullptr);
    if (!display)
        return nullptr;
    int event, error, major, minor;
    // The library may be present while the server lacks the extension. No object owns the
    // connection yet, so it is closed here.
    if (!X().XTestQueryExtension(display, &event, &error, &major, &minor)) {
        X().XCloseDisplay(display);
        return nullptr;
    }
    return std::unique_ptr<XTestInput>(new XTestInput(display));
}

XTestInput::XTestInput(Display* display) : m_display(display)
{}

XTestInput::~XTestInput()
{
    // Releases whatever is still held, then synchronises so the server has handled the releases
    // before the connection closes.
    for (unsigned code = 0; code < m_heldKeys.size(); ++code)
        if (m_heldKeys.test(code))
            X().XTestFakeKeyEvent(m_display, code, False, CurrentTime);
    // Starts at 1 because no button has number 0. The bits follow the viewer's numbering, so they
    // are translated again here.
    for (unsigned button = 1; button < m_heldButtons.size(); ++button)
        if (m_heldButtons.test(button))
            X().XTestFakeButtonEvent(m_display, XButtons[button], False, CurrentTime);
    X().XSync(m_display, False);
    X().XCloseDisplay(m_display);
}

void XTestInput::MovePointer(int32_t x, int32_t y)
{
    // Screen -1 means the screen the pointer is on.
    X().XTestFakeMotionEvent(m_display, -1, x, y, CurrentTime);
    // Xlib buffers requests; without this the move could wait in the buffer until a later call.
    X().XSync(m_display, False);
}

void XTestInput::Button(uint8_t button, bool down)
{
    // Keeps the number inside both XButtons and m_heldButtons.
    if (button < 1 || button > 3)
        return;
    X().XTestFakeButtonEvent(m_display, XButtons[button], down ? True : False, CurrentTime);
    // Recorded under the viewer's number: right is 2 here, though X was sent 3.
    m_heldButtons.set(button, down);
    X().XSync(m_display, False);
}

void XTestInput::Wheel(int32_t amount)
{
    // One click per 120 units as the viewer counts them, at least one; up is positive.
    const unsigned button = amount > 0 ? 4 : 5;
    // X has no wheel amount, only presses of button 4 (up) or 5 (down): -360 gives three clicks of
    // button 5, and 30 still gives one.
    const int clicks = std::max(1, std::abs(amount) / 120);
    // At most 50 clicks a call, so a huge amount cannot flood the display.
    for (int i = 0; i < clicks && i < 50; ++i) {
        X().XTestFakeButtonEvent(m_display, button, True, CurrentTime);
        X().XTestFakeButtonEvent(m_display, button, False, CurrentTime);
    }
    X().XSync(m_display, False);
}

unsigned long XTestInput::KeySymOfCharacter(uint32_t character)
{
    // Printable Latin-1 characters are their own key symbols: 0xe9 stays 0xe9.
    if ((character >= 0x20 && character <= 0x7e) || (character >= 0xa0 && character <= 0xff))
        return character;
    // Other Unicode characters get the X offset, so 0x20ac becomes 0x010020ac. Zero and values
    // beyond Unicode give 0, meaning no symbol.
    return character > 0 && character <= 0x10ffff ? 0x01000000UL | character : 0;
}

unsigned long XTestInput::KeySymOfKey(uint32_t key)
{
    // Letters give the lower-case symbol, as the key code names the key and not its case; Shift
    // arrives as a key of its own.
    if (key >= 'A' && key <= 'Z')
        return XK_a + (key - 'A');
    if (key >= '0' && key <= '9')
        return XK_0 + (key - '0');
    // 112 is F1 and 123 is F12; both ranges run without gaps, so the offset carries over.
    if (key >= 112 && key <= 123)
        return XK_F1 + (key - 112);
    switch (key) {
    case 8:
        return XK_BackSpace;
    case 9:
        return XK_Tab;
    case 13:
        return XK_Return;
    case 16:
        return XK_Shift_L;
    case 17:
        return XK_Control_L;
    case 18:
        return XK_Alt_L;
    case 27:
        return XK_Escape;
    case 32:
        return XK_space;
    case 33:
        return XK_Prior;
    case 34:
        return XK_Next;
    case 35:
        return XK_End;
    case 36:
        return XK_Home;
    case 37:
        return XK_Left;
    case 38:
        return XK_Up;
    case 39:
        return XK_Right;
    case 40:
        return XK_Down;
    case 45:
        return XK_Insert;
    case 46:
        return XK_Delete;
    default:
        return 0;
    }
}

void XTestInput::PressKeySym(unsigned long keysym, bool down)
{
    // Only the key is looked up; no modifier is pressed for it, so what gets typed depends on the
    // modifiers held at that moment.
    const KeyCode code = keysym ? X().XKeysymToKeycode(m_display, keysym) : 0;
    if (code == 0)
        return; // a symbol the keyboard map lacks is not typed at all
    X().XTestFakeKeyEvent(m_display, code, down ? True : False, CurrentTime);
    // A KeyCode has eight bits, so it always fits the 256 held-key bits.
    m_heldKeys.set(code, down);
    X().XSync(m_display, False);
}

void XTestInput::Key(uint32_t key, uint32_t character, bool down)
{
    // A character takes precedence, and the key code counts only when there is none, as for arrows
    // or function keys.
    PressKeySym(character != 0 ? KeySymOfCharacter(character) : KeySymOfKey(key), down);
}
