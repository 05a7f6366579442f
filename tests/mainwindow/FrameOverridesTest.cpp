/*
 * Exercises the feed, spindle and torch-height overrides without a machine or a window. The
 * fixture wires FrameOverrides to a back end that logs what it is sent, to a GUI_Handler writing
 * into recorded text widgets, and to rights and an activity the tests can change. A value set or
 * stepped is therefore checked in three places: the getter, the numbers sent to the machine and
 * the text shown. The tests share no state, since googletest builds a new fixture for each, but
 * within a test the order of calls matters because equal values are not sent again.
 */
#include "mainwindow/FrameOverrides.h"

#include "RecordingWidgets.h"
#include "mainwindow/GUI_Handler.h"
#include "motion/BackEnd.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

enum : int { FeedText = 100, SpindleText = 101, ThcText = 102 };

// Appends every value it receives, repeats included, so the length of a list tells how often the
// machine was told and not just what it was told last.
class RecordingBackEnd : public BackEnd {
public:
    void SetFeedOverride(double percent) override { feed.push_back(percent); }
    void SetSpindleOverride(double percent) override { spindle.push_back(percent); }
    void SetThcOverride(double percent) override { thc.push_back(percent); }
    void Break() override { ++breaks; }
    bool OverridesTorchHeight() const override { return torchHeight; }
    std::vector<double> feed, spindle, thc;
    int breaks = 0;
    // Picks the override that SendAll passes on besides the feed: torch height when true, spindle
    // when false.
    bool torchHeight = false;
};

class FrameOverridesTest : public ::testing::Test {
protected:
    // The right callbacks capture the fixture and read its flags on every query, so a test can
    // withdraw a right after construction. A right other than RightOverrideFeed is answered with
    // spindleRight.
    FrameOverridesTest()
        : m_gui(
              m_widgets,
              [this](int right) { return right == FrameOverrides::RightOverrideFeed ? feedRight : spindleRight; },
              [] { return -1; }),
          m_overrides(
              m_gui,
              [this](int right) { return right == FrameOverrides::RightOverrideFeed ? feedRight : spindleRight; },
              [this] { return &m_backEnd; }, m_activity)
    {
        // The widget must carry the same id here and in AddDisplay below; that id is the link
        // through which a value published under a key reaches the text a test reads.
        m_widgets.Add(FeedText, GuiWidgets::DisplayKind::Text);
        m_widgets.Add(SpindleText, GuiWidgets::DisplayKind::Text);
        m_widgets.Add(ThcText, GuiWidgets::DisplayKind::Text);
        m_gui.AddDisplay(GuiWidgets::DisplayKind::Text, GUI_Handler::KeyFeedOverride, FeedText);
        m_gui.AddDisplay(GuiWidgets::DisplayKind::Text, GUI_Handler::KeySpindleOverride, SpindleText);
        m_gui.AddDisplay(GuiWidgets::DisplayKind::Text, GUI_Handler::KeyThcOverride, ThcText);
    }

    bool feedRight = true;
    bool spindleRight = true;
    // Members are initialised in declaration order, so the widgets must stay ahead of m_gui, and
    // m_gui ahead of m_overrides, which receives it in its constructor.
    RecordingWidgets m_widgets;
    GUI_Handler m_gui;
    RecordingBackEnd m_backEnd;
    FrameActivity m_activity = FrameActivity::Idle;
    FrameOverrides m_overrides;
};

TEST(OverrideSteps, FeedDecidesOnTheIntegerPartSpindleOnTheExactValue)
{
    struct Case {
        double from;
        bool up;
        double feed, spindle;
    };
    // The cases fit steps of 1 below 20, 2 from 20 and 3 from 100, held within 0 to 150. From 99.5
    // down, the feed drops the fraction first, 99 - 2 = 97, while the spindle keeps it, 99.5 - 2 =
    // 97.5.
    const Case cases[] = {
        {19.5, false, 18, 18.5}, {19.5, true, 20, 20.5}, {99.5, false, 97, 97.5}, {100, false, 97, 97},
        {100, true, 103, 103},   {149, true, 150, 150},  {150, true, 150, 150},   {1, false, 0, 0},
        {0, false, 0, 0},        {20, false, 18, 18},    {0.5, true, 1, 1.5},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(FrameOverrides::FeedStep(c.from, c.up), c.feed) << c.from << (c.up ? " up" : " down");
        EXPECT_DOUBLE_EQ(FrameOverrides::SpindleStep(c.from, c.up), c.spindle) << c.from << (c.up ? " up" : " down");
    }
}

TEST_F(FrameOverridesTest, SettersClampShowAndSendOnlyChanges)
{
    // The limit applies before the value is stored, sent and shown, so 150 appears in all three
    // places and 170 in none.
    m_overrides.SetFeedOverride(170);
    EXPECT_DOUBLE_EQ(m_overrides.GetFeedOverride(), 150);
    EXPECT_EQ(m_backEnd.feed, std::vector<double>{150});
    EXPECT_EQ(m_widgets[FeedText].text, "150.000");
    m_overrides.IncreaseFeedOverride(); // 150 stays 150: nothing sent
    EXPECT_EQ(m_backEnd.feed.size(), 1u);

    m_overrides.SetSpindleOverride(-5);
    EXPECT_EQ(m_backEnd.spindle, std::vector<double>{0});
    m_overrides.DecreaseSpindleOverride(); // 0 stepped down is 0: equal, nothing sent
    EXPECT_EQ(m_backEnd.spindle.size(), 1u);

    m_overrides.SetThcOverride(170); // the torch height is not clamped
    EXPECT_EQ(m_backEnd.thc, std::vector<double>{170});
    EXPECT_EQ(m_widgets[ThcText].text, "170.000");
}

// The setter takes any torch height, but the steps of 0.5 stop at 50 and 150.
TEST_F(FrameOverridesTest, TorchHeightStepsByHalfInsideItsRange)
{
    m_overrides.SetThcOverride(50.5);
    m_overrides.DecreaseThcOverride();
    EXPECT_DOUBLE_EQ(m_overrides.GetThcOverride(), 50.0);
    m_overrides.DecreaseThcOverride();
    EXPECT_DOUBLE_EQ(m_overrides.GetThcOverride(), 50.0);
    m_overrides.SetThcOverride(150);
    m_overrides.IncreaseThcOverride();
    EXPECT_DOUBLE_EQ(m_overrides.GetThcOverride(), 150.0);
    m_overrides.DecreaseThcOverride();
    // Six calls leave four entries: the step down at 50 and the step up at 150 change nothing and
    // so send nothing.
    EXPECT_EQ(m_backEnd.thc, (std::vector<double>{50.5, 50.0, 150, 149.5}));
}

TEST_F(FrameOverridesTest, FeedHoldRemembersTheValueAndResumeRestoresIt)
{
    m_overrides.SetFeedOverride(80);
    m_overrides.FeedResume(); // nothing held
    m_overrides.FeedHoldOrAbort();
    // A hold stores the current feed before sending 0; a saved value of 0 means that nothing is
    // held.
    EXPECT_DOUBLE_EQ(m_overrides.GetSavedFeedOverride(), 80);
    m_overrides.FeedHoldOrAbort(); // a second hold keeps the first value
    EXPECT_DOUBLE_EQ(m_overrides.GetSavedFeedOverride(), 80);
    m_overrides.FeedResume();
    EXPECT_DOUBLE_EQ(m_overrides.GetSavedFeedOverride(), 0);
    // The early resume and the second hold add no entry. Had the second hold saved the current
    // feed, the resume would have restored 0 instead of 80.
    EXPECT_EQ(m_backEnd.feed, (std::vector<double>{80, 0, 80}));
    EXPECT_EQ(m_backEnd.breaks, 0);
}

TEST_F(FrameOverridesTest, HoldDuringMdiOrHomingBreaksInsteadAndLeavesTheOverrides)
{
    // FrameOverrides works on the fixture's own activity variable, so setting it here is enough to
    // simulate a running MDI line or homing, and the hold's reset to Idle is visible here.
    for (FrameActivity activity : {FrameActivity::Mdi, FrameActivity::Homing}) {
        m_activity = activity;
        m_overrides.FeedHoldOrAbort();
        EXPECT_EQ(m_activity, FrameActivity::Idle);
    }
    EXPECT_EQ(m_backEnd.breaks, 2);
    EXPECT_TRUE(m_backEnd.feed.empty());
    EXPECT_DOUBLE_EQ(m_overrides.GetSavedFeedOverride(), 0);
}

TEST_F(FrameOverridesTest, WithoutTheRightNothingChangesButHoldStillRemembers)
{
    feedRight = false;
    m_overrides.SetFeedOverride(50);
    // 100 is the value before anything is set; the refused 50 leaves it in place.
    EXPECT_DOUBLE_EQ(m_overrides.GetFeedOverride(), 100);
    m_overrides.FeedHoldOrAbort();
    EXPECT_DOUBLE_EQ(m_overrides.GetSavedFeedOverride(), 100);
    EXPECT_TRUE(m_backEnd.feed.empty());
    // Counts writes to all widgets, so it also shows that registering the displays in the
    // constructor wrote nothing.
    EXPECT_EQ(m_widgets.writes, 0);

    spindleRight = false; // guards the torch height too
    m_overrides.SetSpindleOverride(50);
    m_overrides.SetThcOverride(60);
    EXPECT_TRUE(m_backEnd.spindle.empty());
    EXPECT_TRUE(m_backEnd.thc.empty());
}

// A machine attached later gets the feed and the one override its command
// carries: a later torch-height value never overwrites a mill's spindle.
TEST_F(FrameOverridesTest, AnAttachedMachineGetsTheFeedAndItsOwnOverrideOnly)
{
    for (const bool torchHeight : {false, true}) {
        SCOPED_TRACE(torchHeight ? "torch height" : "spindle");
        RecordingBackEnd attached;
        attached.torchHeight = torchHeight;
        // A separate object with every right granted; it shares the fixture's display and activity
        // but talks to the local back end.
        FrameOverrides overrides(
            m_gui, [](int) { return true; }, [&] { return &attached; }, m_activity);
        overrides.SetFeedOverride(80);
        overrides.SetSpindleOverride(70);
        overrides.SetThcOverride(120);
        // The setters above have already sent their values, so the lists are emptied to leave only
        // what SendAll sends.
        attached.feed.clear();
        attached.spindle.clear();
        attached.thc.clear();
        overrides.SendAll();
        EXPECT_EQ(attached.feed, std::vector<double>{80});
        EXPECT_EQ(attached.spindle, torchHeight ? std::vector<double>{} : std::vector<double>{70});
        EXPECT_EQ(attached.thc, torchHeight ? std::vector<double>{120} : std::vector<double>{});
    }
}

TEST_F(FrameOverridesTest, WithoutABackEndTheValueIsStillKeptAndShown)
{
    // The callback may return null; the value must then still reach the getter and the display.
    FrameOverrides alone(
        m_gui, [](int) { return true; }, [] { return static_cast<BackEnd*>(nullptr); }, m_activity);
    alone.SetFeedOverride(42);
    EXPECT_DOUBLE_EQ(alone.GetFeedOverride(), 42);
    EXPECT_EQ(m_widgets[FeedText].text, "42.000");
}

} // namespace
