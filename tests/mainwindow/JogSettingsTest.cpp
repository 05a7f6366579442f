/*
 * Checks how JogSettings turns list rows, hot keys, remote values and typed texts into a jog speed
 * and step, and what it shows in the view. Table speeds are per minute and the resulting speeds
 * per second, so 600 becomes 10. The lists show the table from its highest entry down, with rapid
 * as an extra top row when the parameters allow it. The handwheel tests read their levels from the
 * same parameters, with an axis mapping to tell linear from rotary channels.
 */
#include "mainwindow/JogSettings.h"
#include "config/JogTables.h"

#include "mainwindow/JogListView.h"
#include "parameters/AxisMapping.h"
#include "parameters/AxisParameters.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Keeps the last value of each call and counts the calls that must be seen to happen or not to
// happen.
class RecordingJogView : public JogListView {
public:
    void SelectSpeedRow(int row) override { speedRow = row; }
    void SelectStepRow(int row) override { stepRow = row; }
    void SetCustomStepChecked(bool checked) override { customChecked = checked; }
    void ClearCustomStepText() override { ++textCleared; }
    void ShowJogSpeed(double speed, bool rapid) override
    {
        shownSpeed = speed;
        shownRapid = rapid;
        ++shows;
    }
    // -2 is neither a row nor the -1 used for no selection, so a call that never came stands out.
    int speedRow = -2, stepRow = -2;
    bool customChecked = true;
    int textCleared = 0;
    double shownSpeed = -1;
    bool shownRapid = false;
    int shows = 0;
};

// Four speeds and three steps in use; the fastest axis runs 150 mm/s, so 2/3 F is 100.
std::shared_ptr<AxisParameters> Params(bool rapid)
{
    auto p = std::make_shared<AxisParameters>(nullptr);
    // A zero marks an unused entry and is not counted, which leaves four speeds and three steps.
    const double speeds[] = {600, 1200, 3000, 6000, 0};
    const double steps[] = {0.01, 0.1, 1, 0, 0};
    for (int i = 0; i < AxisParameters::NumJogEntries; ++i) {
        p->JogSpeed[i] = speeds[i];
        p->JogStep[i] = steps[i];
    }
    p->JogRapid = rapid;
    p->MaxFeed = 150;
    // Axes 0 and 3 get different maxima so that the handwheel test can tell which axis limits the
    // speed.
    p->Axis[0].MaxVelocity = 150;
    p->Axis[3].MaxVelocity = 90;
    return p;
}

// Runs each test with and without rapid; the parameter is the rapid flag.
class JogSettingsTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        m_params = Params(GetParam());
        m_jog.SetParameters(m_params);
    }
    bool Rapid() const { return GetParam(); }

    RecordingJogView m_view;
    JogSettings m_jog{m_view};
    std::shared_ptr<AxisParameters> m_params;
};

TEST_P(JogSettingsTest, ListRowsAndTableIndicesMatch)
{
    EXPECT_EQ(m_jog.SpeedCount(), 4);
    EXPECT_EQ(m_jog.StepCount(), 3);
    // Table index k shows in row count-1-k, one lower with "rapid" on top.
    m_jog.SelectJogSpeed(0);
    EXPECT_EQ(m_view.speedRow, Rapid() ? 4 : 3);
    EXPECT_DOUBLE_EQ(m_jog.JogSpeed(), 10);
    // The top configured row is table index 3: 4 - 1 - 0 without rapid, and one row lower with it.
    m_jog.OnJogSpeedList(Rapid() ? 1 : 0); // the fastest configured speed
    EXPECT_EQ(m_jog.SpeedIndex(), 3);
    EXPECT_DOUBLE_EQ(m_jog.JogSpeed(), 100);
    EXPECT_DOUBLE_EQ(m_view.shownSpeed, 100);
    if (Rapid()) {
        m_jog.OnJogSpeedList(0);
        // Rapid has the index after the last configured speed, here 4.
        EXPECT_EQ(m_jog.SpeedIndex(), 4);
        EXPECT_TRUE(m_jog.IsRapid());
        EXPECT_TRUE(m_view.shownRapid);
    }
}

TEST_P(JogSettingsTest, CycleFromTheSlowestWrapsToRapidOrTheFastest)
{
    m_jog.SelectJogSpeed(0);
    // -1 is no index but a step to the next slower speed. From index 0 it wraps to the top: rapid
    // at index 4, or the fastest speed at index 3.
    m_jog.SelectJogSpeed(-1);
    if (Rapid()) {
        EXPECT_EQ(m_jog.SpeedIndex(), 4);
        EXPECT_DOUBLE_EQ(m_jog.JogSpeed(), 0);
        EXPECT_EQ(m_view.speedRow, 0);
    } else {
        EXPECT_EQ(m_jog.SpeedIndex(), 3);
        EXPECT_DOUBLE_EQ(m_jog.JogSpeed(), 100);
    }
    m_jog.SelectJogSpeed(-1);
    EXPECT_EQ(m_jog.SpeedIndex(), Rapid() ? 3 : 2);
}

TEST_P(JogSettingsTest, HotKeyRowsSelectByRowAndKeepTheCycleIndex)
{
    m_jog.SelectJogSpeed(1);
    // These rows count from 1 at the fastest speed, with 0 kept for rapid, so row 4 is the slowest
    // in both modes while its row in the list differs.
    m_jog.SetJogSpeedIndex(4); // the slowest configured speed
    EXPECT_DOUBLE_EQ(m_jog.JogSpeed(), 10);
    EXPECT_EQ(m_view.speedRow, Rapid() ? 4 : 3);
    // The hot key changes the speed but not the index, so the next cycle step still starts from 1.
    EXPECT_EQ(m_jog.SpeedIndex(), 1);

    // The number of shows tells an ignored row from one that sets the same speed again.
    const int shows = m_view.shows;
    m_jog.SetJogSpeedIndex(5); // beyond the list
    EXPECT_EQ(m_view.shows, shows);
    m_jog.SetJogSpeedIndex(0);
    if (Rapid()) {
        EXPECT_TRUE(m_jog.IsRapid());
        EXPECT_EQ(m_view.speedRow, 0);
    } else {
        EXPECT_EQ(m_view.shows, shows); // row 0 means nothing without rapid
        EXPECT_DOUBLE_EQ(m_jog.JogSpeed(), 10);
    }
}

TEST_P(JogSettingsTest, ScalingStopsAtTwoThirdsOfTheFastestAxis)
{
    // 96 is just below the limit of 100, so one increase reaches the end of the range: rapid where
    // there is one, otherwise 100.
    m_jog.SetJogSpeed(96); // 0.64 F
    m_jog.IncreaseJogSpeed();
    if (Rapid()) {
        EXPECT_TRUE(m_jog.IsRapid());
        m_jog.IncreaseJogSpeed(); // rapid stays rapid
        EXPECT_TRUE(m_jog.IsRapid());
        m_jog.DecreaseJogSpeed(); // rapid steps down to the top of the range
        EXPECT_DOUBLE_EQ(m_jog.JogSpeed(), 100);
    } else {
        EXPECT_DOUBLE_EQ(m_jog.JogSpeed(), 100);
    }
    m_jog.SetJogSpeed(0.0105);
    // A decrease from just above the minimum stops at the minimum instead of going below it.
    m_jog.DecreaseJogSpeed();
    EXPECT_DOUBLE_EQ(m_jog.JogSpeed(), JogSettings::MinJogSpeed);
}

TEST_P(JogSettingsTest, RemoteSpeedsAreLimited)
{
    // 135 lies above the limit of 100. With rapid it selects rapid, without it the value is cut to
    // 100.
    m_jog.SetJogSpeed(135); // 0.9 F
    if (Rapid())
        EXPECT_TRUE(m_jog.IsRapid());
    else
        EXPECT_DOUBLE_EQ(m_jog.JogSpeed(), 100);
    m_jog.SetJogSpeed(75);
    EXPECT_DOUBLE_EQ(m_jog.JogSpeed(), 75);
    m_jog.SetJogSpeed(0.001);
    EXPECT_DOUBLE_EQ(m_jog.JogSpeed(), 0.01);
}

INSTANTIATE_TEST_SUITE_P(Rapid, JogSettingsTest, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& p) {
    return p.param ? "WithRapid" : "WithoutRapid";
});

class JogStepTest : public ::testing::Test {
protected:
    void SetUp() override { m_jog.SetParameters(Params(false)); }
    RecordingJogView m_view;
    JogSettings m_jog{m_view};
};

TEST_F(JogStepTest, RowsHoldTheTableFromTheHighestEntryAndCycleWrapsToContinuous)
{
    // The first entry is the continuous start and is not compared. Stepping down from index 0
    // wraps to 3, the step of 1, then runs through 0.1 and 0.01 back to 0.
    const double expected[] = {0, 1, 0.1, 0.01, 0};
    m_jog.SelectJogStep(0);
    for (int i = 1; i < 5; ++i) {
        m_jog.SelectJogStep(-1);
        EXPECT_DOUBLE_EQ(m_jog.JogStep(), expected[i]) << "cycle " << i;
    }
    EXPECT_EQ(m_jog.StepIndex(), 0);
    EXPECT_EQ(m_view.stepRow, 0);
}

TEST_F(JogStepTest, FreeStepTexts)
{
    // Row 0 is continuous and the table follows from its highest entry, so row 2 of the three
    // steps is 0.1, at index 2.
    m_jog.OnJogStepList(2);
    EXPECT_DOUBLE_EQ(m_jog.JogStep(), 0.1);
    EXPECT_FALSE(m_view.customChecked);

    m_jog.OnCustomStepText("0.5", 1.0);
    EXPECT_DOUBLE_EQ(m_jog.JogStep(), 0.5);
    EXPECT_TRUE(m_view.customChecked);
    EXPECT_EQ(m_view.stepRow, -1);
    // A typed step clears the row but keeps the index of the list step.
    EXPECT_EQ(m_jog.StepIndex(), 2);

    m_jog.OnCustomStepText("0.00005", 1.0); // below the smallest step: continuous
    EXPECT_DOUBLE_EQ(m_jog.JogStep(), 0);
    EXPECT_TRUE(m_view.customChecked);
    EXPECT_EQ(m_view.stepRow, -1);
    // A text that means continuous does set the index, to 0, while the custom box stays ticked.
    EXPECT_EQ(m_jog.StepIndex(), 0);

    m_jog.OnJogStepList(1);
    m_jog.OnCustomStepText("abc", 1.0); // no number: the list step again
    EXPECT_DOUBLE_EQ(m_jog.JogStep(), 1);
    EXPECT_EQ(m_view.stepRow, 1);
    EXPECT_FALSE(m_view.customChecked);

    m_jog.OnCustomStepCheck(true, "2", 1.0);
    EXPECT_DOUBLE_EQ(m_jog.JogStep(), 2);
    m_jog.OnCustomStepCheck(false, "2", 1.0); // unticked: text emptied, list step again
    EXPECT_EQ(m_view.textCleared, 1);
    EXPECT_DOUBLE_EQ(m_jog.JogStep(), 1);
    EXPECT_FALSE(m_view.customChecked);
}

TEST(JogHandwheel, LevelSetsFromTheTablesOrTheirValues)
{
    auto p = Params(true);
    // A level holds speed index, speed, step index and step. An index of 0 or more picks from the
    // table; with -1 the value after it counts.
    p->WheelLevels[AxisParameters::WheelLin1] = {1, 0, 2, 0};     // speed index 1, step index 2
    p->WheelLevels[AxisParameters::WheelLin2] = {-1, 0, -1, 0.4}; // speed 0: the axis maximum
    p->WheelLevels[AxisParameters::WheelRot1] = {7, 0, -1,
                                                 2.0}; // beyond the table with rapid: rapid (0) -> axis maximum
    RecordingJogView view;
    JogSettings jog(view);
    jog.SetParameters(p);
    AxisMapping mapping;
    const int names[AxisMapping::NumSlots] = {1, 2, 3, 4, 0, 0, 0, 0, 0}; // X Y Z A
    mapping.Assign(names);
    double step = -1, speed = -1;

    // Level 0 of a linear channel reads WheelLin1: 1200 per minute is 20 per second, and step
    // index 2 is 1.
    ASSERT_TRUE(jog.GetHandwheelJogSettings(step, speed, 0, 0, mapping));
    EXPECT_DOUBLE_EQ(speed, 20);
    EXPECT_DOUBLE_EQ(step, 1);
    ASSERT_TRUE(jog.GetHandwheelJogSettings(step, speed, 0, 1, mapping));
    EXPECT_DOUBLE_EQ(speed, 150);
    EXPECT_DOUBLE_EQ(step, 0.4);

    ASSERT_TRUE(AxisMapping::IsRotaryName(mapping.GetNameOfChannel(3))) << "channel 3 is A";
    // A rotary channel takes its level from WheelRot1, and the speed ends at that axis's own
    // maximum of 90, not at 150.
    ASSERT_TRUE(jog.GetHandwheelJogSettings(step, speed, 3, 0, mapping));
    EXPECT_DOUBLE_EQ(speed, 90);
    EXPECT_DOUBLE_EQ(step, 2.0);

    p->WheelPitch4Steps = true;
    jog.SetParameters(p);
    ASSERT_TRUE(jog.GetHandwheelJogSettings(step, speed, 0, 0, mapping));
    // With this flag the step is divided by four, so 1 becomes 0.25.
    EXPECT_DOUBLE_EQ(step, 0.25);

    // A level that does not exist must return false and leave both outputs as they were, which the
    // -1 values make visible.
    step = speed = -1;
    EXPECT_FALSE(jog.GetHandwheelJogSettings(step, speed, 0, 2, mapping));
    EXPECT_DOUBLE_EQ(step, -1);
    EXPECT_DOUBLE_EQ(speed, -1);
}

// A wheel speed typed into the configuration's list, whose entries read per
// minute, jogs as fast as the list entry of that number.
TEST(JogHandwheel, TypedWheelSpeedCountsInTheListsUnit)
{
    auto p = Params(false);
    const std::vector<std::string> items = JogTables::Items(p->JogSpeed, "mm/min", "");
    ASSERT_GE(items.size(), 2u);
    HandwheelLevel& typed = p->WheelLevels[AxisParameters::WheelLin2];
    // -1 stands for no chosen list entry, so the text is read as a number and the index stays
    // negative.
    JogTables::ReadComboValue(-1, items[1], typed.SpeedIndex, typed.Speed);
    ASSERT_LT(typed.SpeedIndex, 0);
    p->WheelLevels[AxisParameters::WheelLin1] = {1, 0, 0, 0};
    RecordingJogView view;
    JogSettings jog(view);
    jog.SetParameters(p);
    AxisMapping mapping;
    // The remaining slots are filled with zero, which leaves them without an axis.
    const int names[AxisMapping::NumSlots] = {1, 2, 3};
    mapping.Assign(names);

    // The two speeds start from different values, so outputs that were never written could not
    // pass as equal.
    double step = 0, listed = -1, own = -2;
    ASSERT_TRUE(jog.GetHandwheelJogSettings(step, listed, 0, 0, mapping));
    ASSERT_TRUE(jog.GetHandwheelJogSettings(step, own, 0, 1, mapping));
    // Two zeros would also be equal, so the listed speed must first prove to be a real one.
    EXPECT_GT(listed, 0);
    EXPECT_DOUBLE_EQ(own, listed);
}

} // namespace
