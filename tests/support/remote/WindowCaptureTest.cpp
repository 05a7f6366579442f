#include "support/gui/WindowCapture.h"

#include "support/gui/GuiTest.h"
#include "support/gui/Screenshot.h"

#include <wx/frame.h>
#include <wx/image.h>
#include <wx/panel.h>

#include <X11/Xlib.h>

#include <chrono>
#include <functional>

namespace {

// A plain X window of another client, standing over the program's windows.
class ForeignWindow {
public:
    ForeignWindow(int x, int y, int width, int height, unsigned long pixel)
    {
        m_display = XOpenDisplay(nullptr);
        if (!m_display)
            return;
        m_window = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), x, y, width, height, 0, 0, pixel);
        XSetWindowAttributes attributes;
        attributes.override_redirect = True; // placed exactly, whatever window manager runs
        XChangeWindowAttributes(m_display, m_window, CWOverrideRedirect, &attributes);
        XMapRaised(m_display, m_window);
        XSync(m_display, False);
    }
    ~ForeignWindow()
    {
        if (!m_display)
            return;
        XDestroyWindow(m_display, m_window);
        XCloseDisplay(m_display);
    }
    bool Shown() const { return m_display != nullptr; }
    // Takes the keyboard focus, as a click into another program would.
    void Focus()
    {
        XSetInputFocus(m_display, m_window, RevertToParent, CurrentTime);
        XSync(m_display, False);
    }

private:
    Display* m_display = nullptr;
    Window m_window = 0;
};

wxFrame* SolidFrame(const wxPoint& at, const wxSize& size, const wxColour& colour)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "own", at, size, wxBORDER_NONE);
    auto* panel = new wxPanel(frame);
    panel->SetBackgroundColour(colour);
    frame->Show();
    return frame;
}

class WindowCaptureTest : public GuiTest {};

TEST_F(WindowCaptureTest, OwnWindowsAreCapturedWithoutTheForeignOneOverThem)
{
    const wxColour red(210, 20, 30), blue(20, 40, 220);
    wxFrame* left = SolidFrame({40, 60}, {200, 150}, red);
    wxFrame* right = SolidFrame({300, 60}, {150, 100}, blue);
    FlushGui(left);
    FlushGui(right);
    ForeignWindow foreign(100, 80, 300, 60, 0x00ff00); // green, across both
    ASSERT_TRUE(foreign.Shown());
    FlushGui();

    const CaptureFrame frame = WindowCapture::Capture({left, right});
    left->Destroy();
    right->Destroy();
    ASSERT_FALSE(frame.IsEmpty());
    EXPECT_EQ(frame.width, 450 - frame.x);
    EXPECT_EQ(frame.height, 150);

    wxImage image(frame.width, frame.height);
    std::copy(frame.rgb.begin(), frame.rgb.end(), image.GetData());
    SaveImage(image);
    const auto rect = [&](int x, int y, int w, int h) { return wxRect(x - frame.x, y - frame.y, w, h); };
    // Under the foreign window each own window still shows its own colour.
    EXPECT_GT(ShareNear(image, rect(110, 90, 120, 40), red), 0.95);
    EXPECT_GT(ShareNear(image, rect(310, 90, 80, 40), blue), 0.95);
    // Between the windows lies grey, not the screen.
    EXPECT_GT(ShareNear(image, rect(250, 70, 40, 100), wxColour(128, 128, 128), 2), 0.99);
    EXPECT_EQ(ShareNear(image, wxRect(0, 0, frame.width, frame.height), wxColour(0, 255, 0), 60), 0.0);
}

TEST_F(WindowCaptureTest, HiddenWindowsAreLeftOut)
{
    wxFrame* shown = SolidFrame({40, 60}, {100, 80}, *wxRED);
    wxFrame* hidden = SolidFrame({400, 300}, {100, 80}, *wxBLUE);
    hidden->Hide();
    FlushGui(shown);
    const CaptureFrame frame = WindowCapture::Capture({shown, hidden});
    shown->Destroy();
    hidden->Destroy();
    EXPECT_EQ(frame.width, 100);
    EXPECT_EQ(frame.height, 80);
}

// Waits, turning the GUI, until OwnWindowActive says want (or a generous
// deadline that only a broken run reaches).
bool AwaitOwnWindowActive(bool want, const std::function<void()>& meanwhile = {})
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (WindowCapture::OwnWindowActive() != want && std::chrono::steady_clock::now() < deadline) {
        if (meanwhile)
            meanwhile();
        FlushGui();
    }
    return WindowCapture::OwnWindowActive() == want;
}

// The supporter's input goes in only while this is true: one of the
// program's windows active, not another program's window.
TEST_F(WindowCaptureTest, OwnWindowActiveFollowsTheKeyboardFocus)
{
    wxFrame* own = SolidFrame({40, 60}, {200, 150}, *wxRED);
    FlushGui(own);
    own->Raise();
    own->SetFocus();
    EXPECT_TRUE(AwaitOwnWindowActive(true)) << "the program's own window has the focus";

    ForeignWindow foreign(300, 300, 100, 100, 0x00ff00);
    ASSERT_TRUE(foreign.Shown());
    // The toolkit may still hand the focus to its window a little later (it
    // was asked for just now): the other program takes it back until it holds.
    EXPECT_TRUE(AwaitOwnWindowActive(false, [&] { foreign.Focus(); })) << "another program's window has the focus";
    own->Destroy();
}

} // namespace
