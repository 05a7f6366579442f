// Stored window geometry: restored before a window shows, saved after it
// closes, and never put back on a display that has gone.

#include "parameters/GuiParameters.h"
#include "parameters/WindowPlacement.h"
#include "parameters/WindowRect.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Displays side by side, each width x height.
class FakeDisplays : public DisplayLayout {
public:
    FakeDisplays(int count, int width, int height) : m_count(count), m_width(width), m_height(height) {}
    // Gives the index of the display holding the point, or -1 for none. With two displays of 1280
    // x 1024, x = 1500 gives 1500 / 1280 = 1, and x = 2560 is already outside. Negative values are
    // refused first, as -5 / 1280 would round to 0.
    int GetFromPoint(int x, int y) const override
    {
        if (x < 0 || y < 0 || y >= m_height || x >= m_count * m_width)
            return -1;
        return x / m_width;
    }
    int GetCount() const override { return m_count; }

private:
    int m_count, m_width, m_height;
};

// Stands in for a real window: tests set its fields to describe the window being saved, and read
// them back after a load. Each changing call is also recorded by name, so that the order of calls,
// or their absence, can be checked.
class FakeWindow : public WindowPlacement {
public:
    bool IsShownOnScreen() const override { return shown; }
    bool IsMaximised() const override { return maximised; }
    void GetRect(int& px, int& py, int& w, int& h) const override
    {
        px = x;
        py = y;
        w = width;
        h = height;
    }
    void Move(int px, int py) override
    {
        x = px;
        y = py;
        calls.push_back("move");
    }
    void SetSize(int w, int h) override
    {
        width = w;
        height = h;
        calls.push_back("size");
    }
    // Leaves the rectangle as it is, so a test can still see whether a position was applied as
    // well.
    void Maximise() override
    {
        maximised = true;
        calls.push_back("maximise");
    }

    bool shown = false;
    bool maximised = false;
    // The starting values double as the mark of an untouched window: a width of 300 or an x of 0
    // after a load means that nothing was set.
    int x = 0, y = 0, width = 300, height = 200;
    std::vector<std::string> calls;
};

// Each test starts with two screens and may bind m_one to act as if the second had been removed.
// The parameters are given the address of a layout, so both layouts are declared before m_gui and
// are destroyed after it.
class WindowGeometry : public ::testing::Test {
protected:
    void SetUp() override { m_gui.BindDisplayLayout(&m_two); }

    FakeDisplays m_two{2, 1280, 1024};
    FakeDisplays m_one{1, 1280, 1024};
    GuiParameters m_gui;
};

TEST_F(WindowGeometry, SavedRectangleComesBackOnTheSecondScreen)
{
    FakeWindow closed;
    // With screens 1280 wide, 1500 lies on the second one. The number 4 is the slot that links the
    // saved window to the loaded one.
    closed.x = 1500;
    closed.y = 100;
    closed.width = 640;
    closed.height = 480;
    m_gui.SaveWindowPosAndSize(closed, 4);

    FakeWindow next;
    ASSERT_TRUE(m_gui.LoadWindowPosAndSize(next, 4));
    EXPECT_EQ(next.x, 1500);
    EXPECT_EQ(next.y, 100);
    EXPECT_EQ(next.width, 640);
    EXPECT_EQ(next.height, 480);

    FakeWindow fixed;
    ASSERT_TRUE(m_gui.LoadWindowPos(fixed, 4));
    EXPECT_EQ(fixed.x, 1500);
    EXPECT_EQ(fixed.width, 300) << "LoadWindowPos leaves the size";
}

TEST_F(WindowGeometry, RemovedScreenLeavesTheWindowWhereTheToolkitPutsIt)
{
    FakeWindow closed;
    closed.x = 1500;
    m_gui.SaveWindowPosAndSize(closed, 2);
    // Only x = 0 to 1279 is left now, so the stored 1500 is on no display. The load must fail
    // without a single call to the window.
    m_gui.BindDisplayLayout(&m_one);

    FakeWindow next;
    EXPECT_FALSE(m_gui.LoadWindowPosAndSize(next, 2));
    EXPECT_TRUE(next.calls.empty());

    // Saving again under the single screen replaces the valid entry made above, so the flag has to
    // be cleared and not just left unset.
    m_gui.SaveWindowPosAndSize(closed, 2);
    EXPECT_FALSE(m_gui.windowRects[2].valid) << "a position off every display is not stored";
}

// Both sides must be at least 10 for the rectangle to count, hence one case with each side at 9.
TEST_F(WindowGeometry, TinyWindowsAreNotStoredButTheirMaximisedStateIs)
{
    struct {
        int w, h;
        bool valid;
    } cases[] = {{10, 10, true}, {9, 100, false}, {100, 9, false}, {0, 0, false}};
    for (auto c : cases) {
        FakeWindow w;
        w.width = c.w;
        w.height = c.h;
        w.maximised = true;
        // Every case saves to the same slot. The first makes it valid, so the later ones show that
        // a window too small also withdraws an older rectangle.
        m_gui.SaveWindowPosAndSize(w, 0);
        EXPECT_EQ(m_gui.windowRects[0].valid, c.valid) << c.w << "x" << c.h;
        EXPECT_TRUE(m_gui.windowRects[0].maximised);
    }
}

TEST_F(WindowGeometry, MaximisedStateIsAppliedAfterThePosition)
{
    FakeWindow closed;
    // Position and maximised state are stored together. On loading, the move has to come first,
    // since a window is normally maximised on the display it is on.
    closed.x = 10;
    closed.maximised = true;
    m_gui.SaveWindowPosAndSize(closed, 3);

    FakeWindow hidden;
    ASSERT_TRUE(m_gui.LoadWindowPosAndSize(hidden, 3));
    EXPECT_EQ(hidden.calls, (std::vector<std::string>{"move", "maximise"})) << "no size for a maximised window";

    FakeWindow shown;
    shown.shown = true;
    EXPECT_TRUE(m_gui.LoadWindowPosAndSize(shown, 3));
    EXPECT_EQ(shown.calls, std::vector<std::string>{"maximise"}) << "a shown window is not moved, only maximised";
}

// A window closed maximised on a screen that has gone since opens maximised
// where the toolkit puts it; one closed in a normal state is left alone.
TEST_F(WindowGeometry, MaximisedStateSurvivesARemovedScreen)
{
    for (const bool maximised : {true, false}) {
        // Bound anew in each round, because the previous one ended with the single screen and a
        // position of 1500 could not be stored there.
        m_gui.BindDisplayLayout(&m_two);
        FakeWindow closed;
        closed.x = 1500;
        closed.maximised = maximised;
        m_gui.SaveWindowPosAndSize(closed, 1);
        m_gui.BindDisplayLayout(&m_one);

        FakeWindow next;
        // The result tells whether anything was applied: true when the window was at least
        // maximised, false when it was left alone.
        EXPECT_EQ(m_gui.LoadWindowPosAndSize(next, 1), maximised);
        EXPECT_EQ(next.calls, maximised ? std::vector<std::string>{"maximise"} : std::vector<std::string>{});
        EXPECT_EQ(next.x, 0) << "not put on the screen that has gone";
    }
}

// Both 13 and -1 are outside the table and must be refused on loading and ignored on saving. Slot
// 5 is inside it but was never saved, which also makes the load return false.
TEST_F(WindowGeometry, IdsOutsideTheTableChangeNothing)
{
    FakeWindow w;
    EXPECT_FALSE(m_gui.LoadWindowPos(w, 13));
    EXPECT_FALSE(m_gui.LoadWindowPosAndSize(w, -1));
    m_gui.SaveWindowPosAndSize(w, 13);
    EXPECT_TRUE(w.calls.empty());
    FakeWindow unsaved;
    EXPECT_FALSE(m_gui.LoadWindowPosAndSize(unsaved, 5)) << "nothing stored yet";
}

} // namespace
