/*
 * Drives the axis position panel through real wxWidgets controls in a test frame. A fixture builds
 * the panel for a chosen page, axis set and unit, and records the channels its two callbacks
 * report. The tests then feed in positions, loads, offset states and inputs, and read the results
 * back from the fields, labels, lamps and, for the load bar, the drawn pixels. Create is also
 * called again on a live display, to check that a change of unit or axes reuses what is already
 * there.
 */
#include "coordinates/gui/CoordDisplay.h"
#include "coordinates/gui/LoadBar.h"

#include "parameters/AxisMapping.h"
#include "parameters/AxisParameters.h"
#include "widgets/gui/wxLed.h"

#include "support/gui/GuiTest.h"
#include "support/gui/Screenshot.h"

#include <wx/button.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cmath>
#include <memory>
#include <set>

namespace {

// Slot names: indexes into X, Y, Z, A, B, C, U, V, W, A1, ...
AxisMapping Axes(std::initializer_list<int> slotNames)
{
    // Slots not listed keep the name 0, which is why the constants below start at 1: Axes({X, Y,
    // Z}) passes 1, 2, 3 and then zeros. The list must not hold more than NumSlots names.
    int names[AxisMapping::NumSlots] = {};
    int i = 0;
    for (int n : slotNames)
        names[i++] = n;
    AxisMapping axes;
    AxisParameters params;
    axes.Assign(names, 0, params);
    return axes;
}

constexpr int X = 1, Y = 2, Z = 3, A = 4, B = 5, C = 6, U = 7, A1 = 10;

// Holds one display at a time on a panel of its own. Tests call Make first, because ShownChannels
// and the checks read m_display.
class CoordDisplayTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // A skip inside the base SetUp only leaves that function, so it has to be asked for here
        // before Frame() is used. m_panel then stays null, which TearDown allows for.
        if (IsSkipped())
            return;
        m_panel = new wxPanel(Frame());
    }
    void TearDown() override
    {
        // The display is released while the panel and its controls still exist, and the panel goes
        // before the base class takes down the frame.
        m_display.reset();
        if (m_panel)
            m_panel->Destroy();
        GuiTest::TearDown();
    }
    CoordDisplay& Make(int mode, const AxisMapping& axes, bool inch = false, int machineType = 0)
    {
        // Both callbacks only append the channel they are given, so a test can check the number of
        // calls as well as the channel.
        m_display = std::make_unique<CoordDisplay>(
            m_panel, mode, [this](int c) { m_buttonClicks.push_back(c); },
            [this](int c) { m_doubleClicks.push_back(c); });
        m_display->Create([&axes](int c) { return axes.IsChannelUsed(c); }, axes, inch, machineType);
        // The panel owns the grid; a new one replaces and deletes the last.
        m_panel->SetSizer(m_display->Sizer());
        // The frame is fitted to the grid's minimum size plus a margin of 10 pixels, so that no
        // row is cut off in a screenshot. The panel takes its size from the frame, so the frame
        // must be resized first and the layout run last.
        Frame()->SetClientSize(m_display->Sizer()->GetMinSize() + wxSize(10, 10));
        m_panel->SetSize(Frame()->GetClientSize());
        m_panel->Layout();
        FlushGui(Frame());
        return *m_display;
    }
    std::set<int> ShownChannels() const
    {
        std::set<int> shown;
        // IsShown reports the field's own flag and not whether its parents are visible. All
        // channels are asked, so ValueField must give a control for unused channels too.
        for (int c = 0; c < AxisMapping::NumChannels; ++c)
            if (m_display->ValueField(c)->IsShown())
                shown.insert(c);
        return shown;
    }

    // Owned by the frame as its child window; TearDown destroys it explicitly.
    wxPanel* m_panel = nullptr;
    std::unique_ptr<CoordDisplay> m_display;
    std::vector<int> m_buttonClicks;
    std::vector<int> m_doubleClicks;
};

TEST_F(CoordDisplayTest, FontSizeFollowsTheNumberOfAxes)
{
    // Three axes give size 20, five give 18 and seven give 12, each on a newly built display.
    struct Case {
        std::initializer_list<int> names;
        int size;
    } cases[] = {{{X, Y, Z}, 20}, {{X, Y, Z, A, B}, 18}, {{X, Y, Z, A, B, C, U}, 12}};
    for (const Case& c : cases) {
        AxisMapping axes = Axes(c.names);
        EXPECT_EQ(Make(CoordDisplay::ProgramPage, axes).NameFontSize(), c.size);
        EXPECT_EQ(ShownChannels().size(), c.names.size());
        // The next case needs new controls, because a display that is created again keeps its
        // first font size. The display is dropped before the controls it refers to are destroyed.
        m_display.reset();
        m_panel->DestroyChildren();
    }
}

TEST_F(CoordDisplayTest, PositionsInInchAndDegreesAndOnlyWhenChanged)
{
    AxisMapping axes = Axes({X, Y, Z, A, A1});
    CoordDisplay& d = Make(CoordDisplay::ProgramPage, axes, true);
    const int a = axes.GetChannelOfName(A);
    const int a1 = axes.GetChannelOfName(A1);
    // A1 is a used channel, yet only X, Y, Z and A have rows. The hidden channel matters again
    // further down.
    EXPECT_EQ(ShownChannels(), (std::set<int>{0, 1, 2, a})) << "A1 never gets a row";
    EXPECT_EQ(d.UnitLabel(0)->GetLabel(), "inch");
    EXPECT_EQ(d.UnitLabel(a)->GetLabel(), wxString::FromUTF8("°"));
    ASSERT_GE(a1, 0);

    AxisVector p;
    // Positions go in as millimetres, so 25.4 reads as 1.00000 inch. The rotary axis is not
    // converted, and 90 stays 90.000.
    p[0] = 25.4;
    p[a] = 90.0;
    EXPECT_TRUE(d.UpdateValues(p));
    EXPECT_EQ(d.ValueField(0)->GetValue(), "1.00000");
    EXPECT_EQ(d.ValueField(a)->GetValue(), "90.000");
    EXPECT_EQ(d.ValueField(1)->GetValue(), "0.00000") << "an axis that stayed at 0 reads in inch from the start";
    EXPECT_FALSE(d.UpdateValues(p)) << "nothing changed";
    // The "x" is a marker: it survives only if UpdateValues leaves the field alone. ChangeValue
    // sets it without sending a text event.
    d.ValueField(0)->ChangeValue("x");
    EXPECT_FALSE(d.UpdateValues(p));
    EXPECT_EQ(d.ValueField(0)->GetValue(), "x") << "unchanged fields are not written again";
    p[1] = std::nan("");
    EXPECT_TRUE(d.UpdateValues(p));
    EXPECT_TRUE(d.UpdateValues(p)) << "NaN never equals what is shown";
    // A hidden channel's move is not shown, and keeps the panel answering true.
    p[1] = 0;
    // The first call below would answer true anyway, because channel 1 goes from NaN back to 0.
    // Only the second call shows the effect of the hidden channel, whose 5.0 is never taken over
    // as shown.
    p[a1] = 5.0;
    EXPECT_TRUE(d.UpdateValues(p));
    EXPECT_TRUE(d.UpdateValues(p));

    // Back to mm: the standing axes read in mm at once, and the next update
    // of the same position writes nothing.
    p[a1] = 0;
    // Creating the display again in the other unit rewrites the fields from the position last
    // shown, so 1.00000 becomes 25.400 without an update. With A1 back at 0, the same position
    // then counts as unchanged.
    d.Create([&axes](int c) { return axes.IsChannelUsed(c); }, axes, false, 0);
    EXPECT_EQ(d.UnitLabel(0)->GetLabel(), "mm");
    EXPECT_EQ(d.ValueField(0)->GetValue(), "25.400");
    EXPECT_EQ(d.ValueField(1)->GetValue(), "0.000");
    EXPECT_EQ(d.ValueField(a)->GetValue(), "90.000");
    d.ValueField(0)->ChangeValue("x");
    EXPECT_FALSE(d.UpdateValues(p)) << "nothing changed";
    EXPECT_EQ(d.ValueField(0)->GetValue(), "x") << "unchanged fields are not written again";

    SaveScreenshot(Frame(), "CoordDisplay_Program");
}

// F reads in the axes' length unit per minute, following a change of unit;
// S in turns per minute.
TEST_F(CoordDisplayTest, FeedAndSpeedNameTheirUnits)
{
    AxisMapping axes = Axes({X, Y, Z});
    CoordDisplay& d = Make(CoordDisplay::ProgramPage, axes, true);
    EXPECT_EQ(d.SectionUnit(0)->GetLabel(), "inch/min");
    EXPECT_EQ(d.SectionUnit(1)->GetLabel(), "1/min");
    // Only the feed follows the new length unit; the spindle label is the same before and after.
    d.Create([&axes](int c) { return axes.IsChannelUsed(c); }, axes, false, 0);
    EXPECT_EQ(d.SectionUnit(0)->GetLabel(), "mm/min");
    EXPECT_EQ(d.SectionUnit(1)->GetLabel(), "1/min");
}

TEST_F(CoordDisplayTest, SectionsLoadAndForcedMarks)
{
    AxisMapping axes = Axes({X, Y, Z});
    CoordDisplay& d = Make(CoordDisplay::JogPage, axes);
    ASSERT_NE(d.FeedField(), nullptr);
    d.ShowSections(true, true, false, true);
    d.SetFeed(1234.56);
    EXPECT_EQ(d.FeedField()->GetValue(), "1234.6");
    struct Load {
        double percent;
        int gauge;
        const char* text;
        bool alarm;
    } loads[] = {{100.0, 100, "100%", false},
                 {100.4, 100, "100%", true},
                 {150.7, 150, "151%", true},
                 {260.0, 150, "260%", true}};
    const wxColour alarm(255, 64, 0), ready(48, 255, 48);
    for (const Load& l : loads) {
        d.SetSpindleLoad(l.percent);
        EXPECT_EQ(d.LoadGauge()->GetValue(), l.gauge) << l.percent;
        EXPECT_EQ(d.LoadText()->GetLabel(), l.text) << l.percent;
        // What the operator sees: the filled part of the bar in its colour.
        FlushGui(Frame());
        // The colour is taken from the drawn window, so pending paint events have to be flushed
        // before the capture.
        const wxImage shown = CaptureWindow(d.LoadGauge());
        ASSERT_TRUE(shown.IsOk());
        // The sampled area ends at 90 of the 150 units, inside the filled part for every load in
        // the table. On a bar 300 pixels wide it covers 180, while a load of 100 fills about 200.
        // The 0.9 share leaves room for borders and smoothed edges.
        const wxRect filled(0, 0, shown.GetWidth() * 90 / 150, shown.GetHeight());
        EXPECT_GT(ShareNear(shown, filled, l.alarm ? alarm : ready), 0.9) << l.percent;
    }
    // Taken before the mark is set, so the test can check that clearing it restores this very
    // colour and not some fixed default.
    const wxColour ground = d.FeedField()->GetBackgroundColour();
    d.MarkFeedForced(true);
    EXPECT_EQ(d.FeedField()->GetBackgroundColour(), wxColour(32, 32, 255));
    d.MarkFeedForced(false);
    EXPECT_EQ(d.FeedField()->GetBackgroundColour(), ground);

    d.SetOffsetState(0);
    EXPECT_EQ(d.ValueField(0)->GetBackgroundColour(), wxColour(0, 96, 0));
    // State 3 comes directly after state 0, so an unchanged colour means that the unknown state
    // was ignored.
    d.SetOffsetState(3);
    EXPECT_EQ(d.ValueField(0)->GetBackgroundColour(), wxColour(0, 96, 0)) << "an unknown state changes no colour";
    d.SetOffsetState(2);
    EXPECT_EQ(d.ValueField(0)->GetBackgroundColour(), wxColour(100, 0, 100));
    FlushGui(Frame());
    SaveScreenshot(Frame(), "CoordDisplay_Jog");
}

TEST_F(CoordDisplayTest, ButtonsFieldsAndLampsKnowTheirChannel)
{
    AxisMapping axes = Axes({X, Y, Z});
    CoordDisplay& d = Make(CoordDisplay::DiagnosticsPage, axes);
    EXPECT_EQ(d.FeedField(), nullptr) << "no sections on the diagnostics page";
    EXPECT_EQ(d.AxisButton(1)->GetLabel(), "Home");
    EXPECT_EQ(d.AxisOfControl(d.AxisButton(2)->GetId()), 2);
    EXPECT_EQ(d.AxisOfControl(d.ValueField(1)->GetId()), 1);
    // The panel's own id belongs to no axis control, and -1 is the answer for such ids.
    EXPECT_EQ(d.AxisOfControl(m_panel->GetId()), -1);

    // The events are built by hand and processed at once, so no mouse or event loop is involved. A
    // mouse event does not travel up to parent windows, so it goes directly to the field.
    wxCommandEvent click(wxEVT_BUTTON, d.AxisButton(2)->GetId());
    click.SetEventObject(d.AxisButton(2));
    d.AxisButton(2)->GetEventHandler()->ProcessEvent(click);
    wxMouseEvent dclick(wxEVT_LEFT_DCLICK);
    dclick.SetEventObject(d.ValueField(1));
    d.ValueField(1)->GetEventHandler()->ProcessEvent(dclick);
    // Comparing whole lists also proves that each callback ran exactly once and that neither
    // action reached the other callback.
    EXPECT_EQ(m_buttonClicks, (std::vector<int>{2}));
    EXPECT_EQ(m_doubleClicks, (std::vector<int>{1}));

    // Inputs 10+m ready, 20+m limit -, 30+m home, 40+m limit + of the master slot m.
    std::set<int> active{21, 30, 12};
    // Input 21 is limit - of slot 1, 30 is home of slot 0 and 12 is ready of slot 2. Input 40,
    // limit + of slot 0, is not in the set, so that lamp stays dark.
    d.UpdateLeds([&](int input) { return active.count(input) > 0; });
    EXPECT_TRUE(d.LampOf(1, CoordDisplay::LimitMinus)->IsOn());
    EXPECT_TRUE(d.LampOf(0, CoordDisplay::Home)->IsOn());
    EXPECT_TRUE(d.LampOf(2, CoordDisplay::DriveReady)->IsOn());
    EXPECT_FALSE(d.LampOf(0, CoordDisplay::LimitPlus)->IsOn());
    d.EnableButtons(false);
    EXPECT_FALSE(d.AxisButton(0)->IsEnabled());
    SaveScreenshot(Frame(), "CoordDisplay_Diagnostics");

    // A new axis set shows other rows without new controls or a new font size.
    wxButton* before = d.AxisButton(3);
    AxisMapping more = Axes({X, Y, Z, A, B});
    d.Create([&more](int c) { return more.IsChannelUsed(c); }, more, false, 0);
    EXPECT_EQ(d.AxisButton(3), before);
    // A display first built for five axes would use size 18; this one keeps the 20 it got for
    // three.
    EXPECT_EQ(d.NameFontSize(), 20);
    EXPECT_EQ(ShownChannels(), (std::set<int>{0, 1, 2, 3, 4}));
}

} // namespace
