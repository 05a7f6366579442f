/*
 * Tests the rules behind the trajectory settings without opening a window. Read turns the two
 * parameter records into Fields, FirstBadField and DiameterOutOfRange judge them, and Store writes
 * them back, while Discard is the path for Cancel. The tool list makes a similar round trip from
 * the table through ToolRows to StoreToolRows. The remaining tests cover the drum conversion, the
 * axis note and the rights. Numeric entries are optional values, so an entry that could not be
 * read stays distinct from 0.
 */
#include "motion/TrajectorySettings.h"
#include "parameters/AxisParameters.h"
#include "parameters/GeneralSettings.h"
#include "parameters/ToolTable.h"
#include "tools/ToolFixtures.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using TS = TrajectorySettings;

TEST(TrajectorySettingsTest, FieldsGoBackIntoTheRecordsOnOk)
{
    GeneralSettings g;
    AxisParameters a;
    g.TrajectTol = 0.05;
    g.DefaultCv = true;
    g.ReplaceFby = 1500;
    g.ReplaceSby = 12000;
    g.DoReplaceS = true;
    g.ReplacePerm = true;
    g.DefaultRotDia = 40;
    a.DrumEngraving = true;
    TS::Fields f = TS::Read(g, a);
    // An empty entry compares unequal to any number, so this also shows that the field holds a
    // value.
    EXPECT_EQ(f.tolerance, 0.05);
    EXPECT_EQ(f.feed, 1500.0);
    EXPECT_EQ(f.diameter, 40.0);
    EXPECT_TRUE(f.defaultCv && f.replaceS && f.permanent && f.drum);
    EXPECT_FALSE(f.replaceF);

    f.tolerance = 0.1;
    f.replaceF = true;
    f.feed = 800;
    f.speed = 9000.5;
    f.permanent = false;
    f.drum = false;
    f.diameter = 20;
    // The fields go into fresh records, so the values found there must have come from Store and
    // not from the records read earlier.
    GeneralSettings g2;
    AxisParameters a2;
    // Set against the field's false, so that the last check can only pass if Store writes the
    // flag.
    a2.DrumEngraving = true;
    TS::Store(f, g2, a2);
    EXPECT_EQ(g2.TrajectTol, 0.1);
    EXPECT_TRUE(g2.DefaultCv);
    EXPECT_TRUE(g2.DoReplaceF);
    EXPECT_EQ(g2.ReplaceFby, 800);
    EXPECT_TRUE(g2.DoReplaceS);
    EXPECT_EQ(g2.ReplaceSby, 9000.5);
    EXPECT_FALSE(g2.ReplacePerm);
    EXPECT_EQ(g2.DefaultRotDia, 20);
    EXPECT_FALSE(a2.DrumEngraving);
}

TEST(TrajectorySettingsTest, AnEntryThatIsNoNumberIsNamed)
{
    // Initialised by position, with the drum switch second to last and the diameter last.
    // Reordering the members of Fields would change what these values mean, here and in the next
    // test.
    TS::Fields good{false, 0.01, false, 1000, false, 0, false, false, 50};
    EXPECT_EQ(TS::FirstBadField(good), "");
    // A pointer to member picks the field to spoil, so each row differs from the good set in
    // exactly one entry. The switches are off in that set, which shows that an entry must be a
    // number even when its switch is off.
    struct Row {
        TS::Entry TS::Fields::*field;
        TS::Entry value;
        const char* name;
    };
    const Row rows[] = {{&TS::Fields::tolerance, std::nullopt, "CV mode corner tolerance"},
                        {&TS::Fields::feed, std::nullopt, "globally replace feed rate F by"},
                        {&TS::Fields::speed, std::nullopt, "globally replace speed/power S by"},
                        {&TS::Fields::diameter, std::nullopt, "Drum diameter"}};
    for (const Row& r : rows) {
        TS::Fields f = good;
        f.*r.field = r.value;
        EXPECT_EQ(TS::FirstBadField(f), r.name) << r.value.value_or(-1);
    }
}

// A machine without a drum keeps its diameter of 0; with drum engraving on,
// the diameter must lie in its entry's range.
TEST(TrajectorySettingsTest, TheDrumDiameterIsCheckedOnlyWithDrumEngravingOn)
{
    // Both ends belong to the range: 0.2 and 10000 pass, 0.19 and 10000.5 are refused. With the
    // drum off even -3 and 10000.5 are let through.
    const struct {
        bool drum;
        double diameter;
        bool refused;
    } rows[] = {{false, 0, false},    {false, -3, false},    {true, 0, true},
                {true, -3, true},     {true, 0.19, true},    {true, 0.2, false},
                {true, 10000, false}, {true, 10000.5, true}, {false, 10000.5, false}};
    for (const auto& r : rows) {
        TS::Fields f{false, 0.01, false, 1000, false, 0, false, r.drum, r.diameter};
        // A number out of range is still a number, so only DiameterOutOfRange may object to it.
        EXPECT_EQ(TS::FirstBadField(f), "") << r.diameter << " is a number";
        EXPECT_EQ(TS::DiameterOutOfRange(f), r.refused) << r.drum << " " << r.diameter;
    }
}

TEST(TrajectorySettingsTest, CancelSwitchesTheReplacementOffAndKeepsTheRest)
{
    GeneralSettings g;
    g.DoReplaceF = g.DoReplaceS = g.ReplacePerm = true;
    // Values unlike each other and set by hand, to show that Discard clears the switches but
    // leaves the numbers for the next time.
    g.ReplaceFby = 700;
    g.DefaultRotDia = 30;
    TS::Discard(g);
    EXPECT_FALSE(g.DoReplaceF || g.DoReplaceS || g.ReplacePerm);
    EXPECT_EQ(g.ReplaceFby, 700);
    EXPECT_EQ(g.DefaultRotDia, 30);
}

TEST(TrajectorySettingsTest, DrumEntriesFollowTheTypedOne)
{
    // The entry typed, its value and the three texts expected. Results are rounded to nine
    // decimals and trailing zeros are dropped down to one decimal: a circumference of 100 gives
    // 100 / pi = 31.830988618 for the diameter and half of that, 15.915494309, for the radius.
    struct Row {
        TS::DrumEntry entry;
        double value;
        const char* diameter;
        const char* radius;
        const char* circumference;
    };
    const Row rows[] = {{TS::DrumEntry::Radius, 10, "20.0", "10.0", "62.831853072"},
                        {TS::DrumEntry::Diameter, 20, "20.0", "10.0", "62.831853072"},
                        {TS::DrumEntry::Circumference, 100, "31.830988618", "15.915494309", "100.0"},
                        {TS::DrumEntry::Radius, 2.5, "5.0", "2.5", "15.707963268"}};
    for (const Row& r : rows) {
        auto d = TS::ConvertDrum(r.entry, r.value);
        ASSERT_TRUE(d) << r.value;
        EXPECT_EQ(d->diameter, r.diameter) << r.value;
        EXPECT_EQ(d->radius, r.radius) << r.value;
        EXPECT_EQ(d->circumference, r.circumference) << r.value;
    }
    // No number, zero and a negative value give no result at all, so a caller can leave the other
    // entries as they are.
    for (const TS::Entry bad : {TS::Entry(), TS::Entry(0.0), TS::Entry(-4.0)})
        EXPECT_FALSE(TS::ConvertDrum(TS::DrumEntry::Circumference, bad)) << bad.value_or(-1);
}

TEST(TrajectorySettingsTest, DrumAxisNoteNamesTheMappedAxis)
{
    EXPECT_EQ(TS::DrumAxisNote(true, 0), "(Y is mapped to A)");
    // Axis 0 turns with Y, while 1 and 4 both give X and B; -1 or a drum that is off gives no
    // note.
    EXPECT_EQ(TS::DrumAxisNote(true, 1), "(X is mapped to B)");
    EXPECT_EQ(TS::DrumAxisNote(true, 4), "(X is mapped to B)");
    EXPECT_EQ(TS::DrumAxisNote(true, -1), "");
    EXPECT_EQ(TS::DrumAxisNote(false, 0), "");
}

TEST(TrajectorySettingsTest, OneRowPerToolWithItsSelectionAndOverrides)
{
    ToolTable table;
    // An empty table gives no rows, and AllChecked is true for none.
    EXPECT_TRUE(TS::ToolRows(table).empty());
    EXPECT_TRUE(TS::AllChecked(TS::ToolRows(table)));

    table.AddTool(MakeToolWithRates(1, 0, "Mill 6", 1200, 18000));
    table.AddTool(MakeToolWithRates(1, 1, "Mill 6 spare", 1200, 18000));
    // The rates have fractions to show the rounding in the row text: 300.4 becomes 300 and 9000.6
    // becomes 9001.
    table.AddTool(MakeToolWithRates(2, 0, "Drill", 300.4, 9000.6));
    table.AddTool(MakeToolWithRates(5, 0, "Engraver", 400, 24000));
    table.SetOverrideF(2, true);
    table.SetOverrideS(2, true);
    table.SetOverrideS(5, true);
    table.SetToolEnabled(5, true); // left out of the job

    const auto rows = TS::ToolRows(table);
    ASSERT_EQ(rows.size(), 3u);
    // The two places of tool 1 share this row, which takes its name from the first place.
    EXPECT_EQ(rows[0].text, "T1 Mill 6  ");
    EXPECT_EQ(rows[1].text, "T2 Drill F=300 S=9001");
    EXPECT_EQ(rows[2].text, "T5 Engraver  S=24000");
    EXPECT_TRUE(rows[0].checked && rows[1].checked);
    EXPECT_FALSE(rows[2].checked);
    EXPECT_FALSE(TS::AllChecked(rows));

    auto edited = rows;
    edited[0].checked = false;
    // The flag in the table is the inverse of the tick, so this must clear the flag that was set
    // for tool 5.
    edited[2].checked = true;
    edited[1].overrideF = false;
    edited[0].overrideS = true;
    TS::StoreToolRows(edited, table);
    EXPECT_TRUE(table.IsToolEnabled(1));
    EXPECT_FALSE(table.IsToolEnabled(5));
    EXPECT_FALSE(table.GetOverrideF(2));
    EXPECT_TRUE(table.GetOverrideS(1));
    // The text is built from the table again, so the new speed override of tool 1 now shows with
    // its rate of 18000.
    EXPECT_EQ(TS::ToolRows(table)[0].text, "T1 Mill 6  S=18000");
}

TEST(TrajectorySettingsTest, TheGeneralRightCoversEveryPart)
{
    using R = TS;
    EXPECT_TRUE(R::EnabledBy([](int id) { return id == R::RightTrajectory; }).tools);
    // One right held and the parts it must enable. With exactly one right per row, a part wired to
    // the wrong id fails in two rows.
    struct Row {
        int held;
        bool drum, cv, f, s, tools;
    };
    // Holding 0, which matches none of the rights, must leave every part disabled.
    const Row rows[] = {{0, false, false, false, false, false},
                        {R::RightDrum, true, false, false, false, false},
                        {R::RightCv, false, true, false, false, false},
                        {R::RightReplaceF, false, false, true, false, false},
                        {R::RightReplaceS, false, false, false, true, false},
                        {R::RightTools, false, false, false, false, true}};
    for (const Row& r : rows) {
        const auto e = R::EnabledBy([&](int id) { return id == r.held; });
        EXPECT_EQ(e.drum, r.drum) << r.held;
        EXPECT_EQ(e.cv, r.cv) << r.held;
        EXPECT_EQ(e.replaceF, r.f) << r.held;
        EXPECT_EQ(e.replaceS, r.s) << r.held;
        EXPECT_EQ(e.tools, r.tools) << r.held;
    }
}

} // namespace
