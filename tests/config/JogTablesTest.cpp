// Jog tables, hot-key order, hand-wheel positions and typed combo values.

#include "config/JogTables.h"

#include "parameters/AxisParameters.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace {

// Exercises the JogTables functions on plain AxisParameters records, with two helpers that fill
// the speed table and read it back whole. A table is a fixed row of slots, ascending and packed to
// the front, where 0 marks a free slot. Hand-wheel levels and hot keys point into it by index, so
// an insert or a removal has to move those indices along. For a wheel level, -1 means a value of
// its own, and the index just past the last entry means rapid.
void SetSpeeds(AxisParameters& p, std::initializer_list<double> values)
{
    int i = 0;
    // Cleared first, so a shorter list leaves free slots behind it and no entries of an earlier
    // call.
    for (double& v : p.JogSpeed)
        v = 0;
    // The list must not be longer than the table.
    for (double v : values)
        p.JogSpeed[i++] = v;
}

// Returns all slots, free ones included, so a comparison also catches an entry left behind the end
// of the list.
std::vector<double> Speeds(const AxisParameters& p)
{
    return {p.JogSpeed, p.JogSpeed + JogTables::NumSlots};
}

TEST(JogTables, InsertKeepsTheTableSortedAndCompact)
{
    struct Case {
        std::initializer_list<double> before;
        double value;
        JogTables::Added added;
        std::vector<double> after;
    };
    using A = JogTables::Added;
    // Adding 50 to {10, 100} puts it in slot 1 and moves 100 to slot 2. The last row shows the
    // order of the checks: 50 is already in the full table, and the answer is Invalid, not Full.
    const Case cases[] = {
        {{10, 100}, 50, A::Yes, {10, 50, 100, 0, 0}},
        {{10, 100}, 5, A::Yes, {5, 10, 100, 0, 0}},
        {{10, 100}, 100, A::Invalid, {10, 100, 0, 0, 0}},
        {{10, 100}, 0, A::Invalid, {10, 100, 0, 0, 0}},
        {{10, 100}, -5, A::Invalid, {10, 100, 0, 0, 0}},
        {{}, 7, A::Yes, {7, 0, 0, 0, 0}},
        {{10, 20, 30, 50}, 40, A::Yes, {10, 20, 30, 40, 50}},
        // A full table keeps every entry, whatever the new value.
        {{10, 20, 30, 40, 50}, 25, A::Full, {10, 20, 30, 40, 50}},
        {{10, 20, 30, 40, 50}, 60, A::Full, {10, 20, 30, 40, 50}},
        {{10, 20, 30, 40, 50}, 5, A::Full, {10, 20, 30, 40, 50}},
        {{10, 20, 30, 40, 50}, 50, A::Invalid, {10, 20, 30, 40, 50}},
    };
    for (const Case& c : cases) {
        AxisParameters p;
        SetSpeeds(p, c.before);
        EXPECT_EQ(JogTables::AddSpeed(p, c.value), c.added) << c.value;
        EXPECT_EQ(Speeds(p), c.after) << c.value;
    }
}

TEST(JogTables, RemoveClosesTheGap)
{
    AxisParameters p;
    SetSpeeds(p, {10, 20, 30});
    EXPECT_TRUE(JogTables::RemoveSpeed(p, 0));
    EXPECT_EQ(Speeds(p), (std::vector<double>{20, 30, 0, 0, 0}));
    // Two entries are left at indices 0 and 1, so 2 is the row after the last one.
    EXPECT_FALSE(JogTables::RemoveSpeed(p, 2)); // the "rapid" row removes nothing
    EXPECT_FALSE(JogTables::RemoveSpeed(p, -1));
    EXPECT_EQ(JogTables::Count(p.JogSpeed), 2);
}

TEST(JogTables, WheelPositionsFollowTheirEntries)
{
    AxisParameters p;
    SetSpeeds(p, {10, 100, 1000});
    p.JogRapid = true;
    HandwheelLevel& fast = p.WheelLevels[AxisParameters::WheelLin1];
    HandwheelLevel& slow = p.WheelLevels[AxisParameters::WheelLin2];
    HandwheelLevel& rapid = p.WheelLevels[AxisParameters::WheelRot1];
    HandwheelLevel& typed = p.WheelLevels[AxisParameters::WheelRot2];
    // Three entries take the indices 0 to 2, which makes 3 the rapid row. The four levels cover a
    // last entry, a first entry, rapid and a typed value.
    fast.SpeedIndex = 2;  // 1000
    slow.SpeedIndex = 0;  // 10
    rapid.SpeedIndex = 3; // rapid
    typed.SpeedIndex = -1;
    typed.Speed = 33;

    // The table becomes {5, 10, 100, 1000}: each index into it grows by one, rapid moves from 3 to
    // 4, and the typed level has no index to move.
    ASSERT_EQ(JogTables::AddSpeed(p, 5), JogTables::Added::Yes); // before every entry
    EXPECT_EQ(fast.SpeedIndex, 3);
    EXPECT_EQ(slow.SpeedIndex, 1);
    EXPECT_EQ(rapid.SpeedIndex, 4);
    EXPECT_EQ(typed.SpeedIndex, -1);
    EXPECT_DOUBLE_EQ(typed.Speed, 33);

    // Takes the 5 out again, so every index must be back where it began.
    ASSERT_TRUE(JogTables::RemoveSpeed(p, 0));
    EXPECT_EQ(slow.SpeedIndex, 0);
    EXPECT_DOUBLE_EQ(p.JogSpeed[slow.SpeedIndex], 10);
    EXPECT_DOUBLE_EQ(p.JogSpeed[fast.SpeedIndex], 1000);

    // The entry a level used goes: the level keeps its speed as its own value.
    ASSERT_TRUE(JogTables::RemoveSpeed(p, 0));
    EXPECT_EQ(slow.SpeedIndex, -1);
    EXPECT_DOUBLE_EQ(slow.Speed, 10);
    // Two entries remain, so the rapid row is now index 2.
    EXPECT_EQ(rapid.SpeedIndex, 2);

    // A refused add on a full table moves no level.
    SetSpeeds(p, {10, 20, 30, 40, 1000});
    // Set by hand, because SetSpeeds changes the table without moving any level.
    fast.SpeedIndex = 4;
    ASSERT_EQ(JogTables::AddSpeed(p, 25), JogTables::Added::Full);
    EXPECT_EQ(fast.SpeedIndex, 4);

    rapid.SpeedIndex = JogTables::Count(p.JogSpeed);
    // A value to recognise: once the rapid row is gone, the level must fall back to exactly this
    // speed.
    rapid.Speed = 77;
    JogTables::SetRapid(p, false);
    EXPECT_EQ(rapid.SpeedIndex, -1); // shows its own value from now on
    EXPECT_DOUBLE_EQ(rapid.Speed, 77);
}

TEST(JogTables, StepPositionsFollowToo)
{
    AxisParameters p;
    p.JogStep[0] = 0.1;
    p.JogStep[1] = 1;
    // Points at the step of 1. The 0.01 goes in front of it and makes the index 2; taking it out
    // again brings back 1.
    p.WheelLevels[0].StepIndex = 1;
    ASSERT_EQ(JogTables::AddStep(p, 0.01), JogTables::Added::Yes);
    EXPECT_EQ(p.WheelLevels[0].StepIndex, 2);
    ASSERT_TRUE(JogTables::RemoveStep(p, 0));
    EXPECT_EQ(p.WheelLevels[0].StepIndex, 1);
}

TEST(JogTables, HotkeyFastStaysAtOrAboveSlow)
{
    int fast = 1, slow = 1;
    // The choice just made wins and the other one gives way: slow 3 lifts fast to 3, and fast 0
    // below then pulls slow down to 0.
    JogTables::ChooseSlow(fast, slow, 3);
    EXPECT_EQ(fast, 3);
    EXPECT_EQ(slow, 3);
    JogTables::ChooseFast(fast, slow, 0);
    EXPECT_EQ(fast, 0);
    EXPECT_EQ(slow, 0);
    JogTables::ChooseFast(fast, slow, -1); // no selection changes nothing
    EXPECT_EQ(fast, 0);

    AxisParameters p;
    SetSpeeds(p, {10, 20});
    // Only the indices 0 and 1 exist. Slow 4 becomes 1 and fast 0 rises to meet it; in the second
    // pair 7 becomes 1 and -3 becomes 0, which is already in order.
    p.JogFastLin = 0;
    p.JogSlowLin = 4;
    p.JogFastRot = 7;
    p.JogSlowRot = -3;
    JogTables::OrderHotkeys(p);
    EXPECT_EQ(p.JogFastLin, 1);
    EXPECT_EQ(p.JogSlowLin, 1);
    EXPECT_EQ(p.JogFastRot, 1);
    EXPECT_EQ(p.JogSlowRot, 0);
    SetSpeeds(p, {});
    JogTables::OrderHotkeys(p);
    EXPECT_EQ(p.JogFastLin, -1); // an empty list has no selection
}

TEST(JogTables, ReadComboValueAndTheRefusalOfATypedText)
{
    // A typed text without a number, or outside the range of a speed or a
    // step, is refused at Save; the reading is what an accepted one gives.
    struct Case {
        int selected;
        const char* text;
        // Picks the range to check against, that of a speed or that of a step.
        bool speed;
        int index;
        double value;
        bool refused;
    };
    // Reading and refusing are separate answers: "-3.25deg" reads as -3.25 and is refused all the
    // same, while a text without a number reads as 1.0.
    const Case cases[] = {
        {-1, "2.5 mm/min", true, -1, 2.5, false},
        {-1, "abc", true, -1, 1.0, true},
        {-1, "", false, -1, 1.0, true},
        {-1, "7", true, -1, 7.0, false},
        {2, "ignored", true, 2, 42.0, false},
        {-1, "-3.25deg", false, -1, -3.25, true},
        {-1, "0", true, -1, 0, true},
        {-1, "2000", false, -1, 2000, true},
        {-1, "0.5 mm", false, -1, 0.5, false},
        {-1, "1,5", true, -1, 1.0, true},
    };
    for (const Case& c : cases) {
        // Start values that give away what was written: a selected row must replace the 99 but
        // leave the 42 alone.
        int index = 99;
        double value = 42.0;
        JogTables::ReadComboValue(c.selected, c.text, index, value);
        EXPECT_EQ(index, c.index) << c.text;
        EXPECT_DOUBLE_EQ(value, c.value) << c.text;
        const std::string refusal = JogTables::ComboRefusal(c.selected, c.text, c.speed, "Handwheel level");
        EXPECT_EQ(!refusal.empty(), c.refused) << c.text << ": " << refusal;
        if (c.refused) {
            EXPECT_NE(refusal.find("\"Handwheel level\""), std::string::npos) << refusal;
        }
    }
}

TEST(JogTables, ItemsEndWithTheExtraEntry)
{
    // The first 0 ends the list, so only two rows appear. An empty extra text adds no row at all.
    const double table[JogTables::NumSlots] = {0.5, 100, 0, 0, 0};
    EXPECT_EQ(JogTables::Items(table, "mm/min", "rapid"),
              (std::vector<std::string>{"0.5 mm/min", "100.0 mm/min", "rapid"}));
    EXPECT_EQ(JogTables::Items(table, "mm", ""), (std::vector<std::string>{"0.5 mm", "100.0 mm"}));
}

} // namespace
