// Axis layouts, rows and the custom-layout row rules of the assignment page.

#include "config/ConfigModel.h"

#include "parameters/AxisNames.h"
#include "parameters/MachineKinds.h"
#include "parameters/SettingsSnapshot.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Empty rows are skipped, so the text shows the order of the names but not where gaps lie.
std::string RowNames(const AxisMapping& mapping)
{
    std::string text;
    for (int row = 0; row < AxisAssignment::NumRows; ++row) {
        const int n = mapping.GetNameOfAxis(row);
        if (n == 0)
            continue;
        if (!text.empty())
            text += ' ';
        text += AxisNames[n];
    }
    return text;
}

int Name(const char* text)
{
    return FindAxisName(text);
}

// One case: the kind, layout and doubling option asked for, then the rows expected and the option
// that remains in force.
struct LayoutCase {
    int kind;
    const char* layout;
    int gantry;
    const char* rows;
    int gantryAfter;
};

// Finds layouts by name, so the tests do not depend on their order in the list; -1 if the kind has
// no such layout.
int LayoutIndex(int kind, const char* name)
{
    for (int i = 0; i < MachineKinds::GetNumLayouts(kind); ++i)
        if (MachineKinds::GetLayoutName(kind, i) == name)
            return i;
    return -1;
}

// A doubled axis takes two adjoining rows, and the axes behind it move down. Option 1 doubles X, 2
// doubles Y, 3 both of them, and 6 doubles Y and Z.
TEST(AxisAssignment, LayoutsWithDoubledAxesGiveTheRows)
{
    const LayoutCase cases[] = {
        {MachineKinds::MillingMachine, "5 Axis XYZAB", 3, "X X Y Y Z A B", 3},
        {MachineKinds::MillingMachine, "3 Axis XYZ", 2, "X Y Y Z", 2},
        {MachineKinds::MillingMachine, "3 Axis XYZ", 6, "X Y Y Z Z", 6},
        {MachineKinds::MillingMachine, "4 Axis XYZC", 0, "X Y Z C", 0},
        {MachineKinds::LaserEngraver, "2 Axis XY", 1, "X X Y", 1},
        // Only options 0..2 exist for this layout: a larger index is "none".
        {MachineKinds::LaserEngraver, "2 Axis XY", 3, "X Y", 0},
        {MachineKinds::KnifeCutter, "3 Axis XYC", 2, "X Y Y C", 2},
        {MachineKinds::FoamCutter, "4 Axis XYUV", 0, "X Y U V", 0},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.layout);
        const int layout = LayoutIndex(c.kind, c.layout);
        // Stops before a layout that was not found would be passed on as index -1.
        ASSERT_GE(layout, 0);
        const AxisAssignment::Layout built = AxisAssignment::BuildLayout(c.kind, layout, c.gantry);
        AxisMapping mapping;
        mapping.Assign(built.names);
        EXPECT_EQ(RowNames(mapping), c.rows);
        EXPECT_EQ(built.gantryIndex, c.gantryAfter);
    }
}

TEST(AxisAssignment, DoubledAxesThatDoNotFitFallBackToNone)
{
    // Nine slots: X Y Z A B C U V W leave no room for a second axis.
    int names[MachineKinds::NumSlots] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_FALSE(MachineKinds::ApplyDoubledAxes(names, 1));
    // A layout index beyond the list gives nine empty rows, whatever the doubling option.
    const AxisAssignment::Layout outside = AxisAssignment::BuildLayout(MachineKinds::MillingMachine, 99, 3);
    for (int n : outside.names)
        EXPECT_EQ(n, 0);
}

// Layouts are carried over by name where the new kind has the same one, since the index may differ
// between kinds.
TEST(AxisAssignment, KindChangeCarriesLayoutAndGantry)
{
    const int xyz = LayoutIndex(MachineKinds::MillingMachine, "3 Axis XYZ");
    EXPECT_EQ(MachineKinds::GetLayoutName(
                  MachineKinds::LaserEngraver,
                  AxisAssignment::ConvertLayout(MachineKinds::MillingMachine, MachineKinds::LaserEngraver, xyz)),
              "3 Axis XYZ");
    // The custom layout is the last in a kind's list. It is not carried over as custom; the laser
    // starts with "2 Axis XY".
    const int custom = MachineKinds::GetNumLayouts(MachineKinds::MillingMachine) - 1;
    EXPECT_EQ(MachineKinds::GetLayoutName(
                  MachineKinds::LaserEngraver,
                  AxisAssignment::ConvertLayout(MachineKinds::MillingMachine, MachineKinds::LaserEngraver, custom)),
              "2 Axis XY");
    // Option 3 does not exist for the laser's layout 0 and becomes 0, while option 2 is kept.
    EXPECT_EQ(AxisAssignment::CarryGantryIndex(3, MachineKinds::LaserEngraver, 0), 0);
    EXPECT_EQ(AxisAssignment::CarryGantryIndex(2, MachineKinds::LaserEngraver, 0), 2);
}

// Builds a model from a settings snapshot, with the axis names given row by row. Opening again
// within a test replaces the model, so each part starts unmodified. Rows count from 0.
class CustomRows : public ::testing::Test {
protected:
    // A milling machine on its custom layout with the given rows.
    void Open(std::initializer_list<const char*> rows, int kind = MachineKinds::MillingMachine)
    {
        SettingsSnapshot s;
        auto general = std::make_shared<GeneralSettings>();
        general->MachineType = kind;
        auto axes = std::make_shared<AxisParameters>();
        axes->AxisConfig = MachineKinds::GetNumLayouts(kind) - 1;
        int names[AxisMapping::NumSlots] = {};
        int i = 0;
        // "-" leaves a row empty, as do rows not listed. The list must not be longer than the
        // slots, as nothing here checks it.
        for (const char* r : rows)
            names[i++] = *r == '-' ? 0 : Name(r);
        auto mapping = std::make_shared<AxisMapping>();
        mapping->Assign(names, kind, *axes);
        s.general = general;
        s.axes = axes;
        s.mapping = mapping;
        m_model = std::make_unique<ConfigModel>(s);
    }
    // Spells out which names a row may choose: bit n of the mask stands for name n, and bit 0, no
    // name, appears as "-". A row that may be empty, U, V or W gives "-UVW".
    std::string Offered(int row) const
    {
        std::string text;
        const uint32_t mask = m_model->Row(row).mask;
        for (int n = 0; n < AxisMapping::NumNames; ++n)
            if ((mask & (1u << n)) != 0)
                text += n == 0 ? "-" : AxisNames[n];
        return text;
    }
    ConfigModel& M() { return *m_model; }

    std::unique_ptr<ConfigModel> m_model;
};

// Choosing a type keeps the row's name if it fits; otherwise the first free name of that type is
// taken. A is not linear and X, Y and Z are in use, so the row gets U.
TEST_F(CustomRows, TypeChoiceNarrowsAndPicksTheFirstFreeName)
{
    Open({"X", "Y", "Z", "A"});
    EXPECT_FALSE(M().IsModified());
    M().SetRowType(3, AxisAssignment::Linear);
    EXPECT_EQ(M().Row(3).name, Name("U"));
    EXPECT_EQ(Offered(3), "-UVW");
    EXPECT_TRUE(M().IsModified());

    // U is linear already, so nothing is reassigned.
    Open({"X", "Y", "Z", "U"});
    M().SetRowType(3, AxisAssignment::Linear);
    EXPECT_EQ(M().Row(3).name, Name("U"));

    Open({"X", "Y", "Z", "-"});
    M().SetRowType(3, AxisAssignment::Rotary);
    EXPECT_EQ(Offered(3), "-ABC");
    EXPECT_EQ(M().Row(3).name, Name("A"));
    EXPECT_EQ(M().Mapping().GetNameOfAxis(3), Name("A"));

    Open({"X", "Y", "Z", "A"});
    // Disabling must clear the name in the mapping as well as in the row.
    M().SetRowType(3, AxisAssignment::Disabled);
    EXPECT_EQ(M().Mapping().GetNameOfAxis(3), 0);
    EXPECT_EQ(M().Row(3).name, 0);
}

// An empty row has no name to share, so it becomes the second X, and the mapping reports row 3 as
// the slave of X's channel.
TEST_F(CustomRows, SlaveTakesTheLowestNameInUse)
{
    Open({"X", "Y", "Z", "-"});
    M().SetRowType(3, AxisAssignment::Slave);
    EXPECT_EQ(M().Row(3).name, Name("X"));
    EXPECT_TRUE(M().Mapping().IsDuplicateName(3));
    EXPECT_EQ(M().Mapping().GetSlaveAxis(M().Mapping().GetChannelOfName(Name("X"))), 3);
}

TEST_F(CustomRows, NameChoiceMakesMasterAndSlaveByRowOrder)
{
    Open({"X", "Y", "Z", "A"});
    M().SetRowType(3, AxisAssignment::Slave);
    EXPECT_EQ(M().Row(3).name, Name("A")); // keeps its own name first
    M().SetRowName(3, Name("Y"));
    EXPECT_EQ(M().Row(3).type, AxisAssignment::Slave);
    EXPECT_EQ(M().Row(1).type, AxisAssignment::Linear);
    // A name counts once however many rows carry it. Y has two rows but one bit, and A is gone
    // since no row uses it any more.
    EXPECT_EQ(M().AxisSelectorMask(), (1u << Name("X")) | (1u << Name("Y")) | (1u << Name("Z")));

    // The lower row becomes the master when it takes the name of a higher one.
    Open({"X", "Y", "Z", "A"});
    // Row 1 takes A, which row 3 already has. The lower row leads, so row 1 becomes rotary, as A
    // is, and row 3 turns into the slave without being touched itself.
    M().SetRowType(1, AxisAssignment::Slave);
    M().SetRowName(1, Name("A"));
    EXPECT_EQ(M().Row(1).type, AxisAssignment::Rotary);
    EXPECT_EQ(M().Row(3).type, AxisAssignment::Slave);
    EXPECT_EQ(M().Row(3).name, Name("A"));
}

TEST_F(CustomRows, PredefinedLayoutRowsOfferOnlyTheirName)
{
    Open({"X", "Y", "Z"});
    M().SetLayout(LayoutIndex(MachineKinds::MillingMachine, "3 Axis XYZ"));
    EXPECT_FALSE(M().IsCustomLayout());
    EXPECT_EQ(Offered(0), "X");
    EXPECT_EQ(Offered(4), "-");
    M().SetRowType(3, AxisAssignment::Linear); // not editable
    EXPECT_EQ(M().Mapping().GetNameOfAxis(3), 0);
    // Single rows are fixed in a predefined layout, but doubling still works: option 3 gives X and
    // Y a second row each.
    M().SetGantryIndex(3);
    EXPECT_EQ(RowNames(M().Mapping()), "X X Y Y Z");
}

TEST_F(CustomRows, KindChangeRebuildsTheRows)
{
    Open({"X", "Y", "Z"});
    M().SetLayout(LayoutIndex(MachineKinds::MillingMachine, "3 Axis XYZ"));
    M().SetGantryIndex(6);
    // The laser also has a three-axis XYZ layout with option 6, so both survive the change of
    // kind.
    M().SetKind(MachineKinds::LaserEngraver);
    EXPECT_EQ(MachineKinds::GetLayoutName(M().Kind(), M().Layout()), "3 Axis XYZ");
    EXPECT_EQ(RowNames(M().Mapping()), "X Y Y Z Z");
    M().SetLayout(LayoutIndex(MachineKinds::LaserEngraver, "2 Axis XY"));
    EXPECT_EQ(M().GantryIndex(), 0); // index 6 does not exist there
    EXPECT_EQ(RowNames(M().Mapping()), "X Y");
}

// Stored indexes come from a file and may be out of range. Layout 7 falls back to the last one, 1,
// and doubling option -2 to 0; the model counts as modified because it now differs from what is
// stored.
TEST(ConfigModelOpen, StoredIndexesOutsideTheirListsAreClampedAndMarked)
{
    SettingsSnapshot s;
    auto general = std::make_shared<GeneralSettings>();
    general->MachineType = MachineKinds::FoamCutter;
    auto axes = std::make_shared<AxisParameters>();
    axes->AxisConfig = 7;
    axes->GantryConfig = -2;
    s.general = general;
    s.axes = axes;
    s.mapping = std::make_shared<AxisMapping>();
    ConfigModel model(s);
    EXPECT_EQ(model.Layout(), 1);
    EXPECT_EQ(model.GantryIndex(), 0);
    EXPECT_TRUE(model.IsModified());

    // The snapshot shares this object, so the corrected values reach the second model through the
    // same snapshot.
    axes->AxisConfig = 0;
    axes->GantryConfig = 0;
    ConfigModel fine(s);
    EXPECT_FALSE(fine.IsModified());
    EXPECT_EQ(RowNames(fine.Mapping()), "X Y U V");
}

TEST(ConfigModelOpen, EnforcedHomingSelectsItsOwnButton)
{
    // Pairs of stored value and button: 0 to 3 select their own button, anything else button 0.
    const int expected[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 0}, {-1, 0}};
    for (const auto& e : expected)
        EXPECT_EQ(ConfigModel::WarnHomeButton(e[0]), e[1]) << e[0];
}

TEST(ConfigModelOpen, DoorModeOutsideTheGroupSelectsNoDoor)
{
    // Values outside 0 to 3 fall back to button 0, no door.
    const int expected[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 0}, {-1, 0}};
    for (const auto& e : expected)
        EXPECT_EQ(ConfigModel::DoorModeButton(e[0]), e[1]) << e[0];
}

TEST(ConfigModelOpen, LanguageIsFoundWithoutRegardToCase)
{
    const std::vector<std::string> names = {"Deutsch", "English", "Francais"};
    EXPECT_EQ(ConfigModel::LanguageIndex(names, "english"), 1);
    EXPECT_EQ(ConfigModel::LanguageIndex(names, "FRANCAIS"), 2);
    // The whole name must match; a beginning such as "Deutsc" is not enough.
    EXPECT_EQ(ConfigModel::LanguageIndex(names, "Deutsc"), -1);
    EXPECT_EQ(ConfigModel::LanguageIndex(names, ""), -1);
    EXPECT_EQ(ConfigModel::LanguageIndex({}, "English"), -1);
}

TEST(ConfigModelOpen, WatchFolderEndsWithOneSeparator)
{
    EXPECT_EQ(ConfigModel::WatchFolderText("/home/op/jobs"), "/home/op/jobs/");
    EXPECT_EQ(ConfigModel::WatchFolderText("/home/op/jobs/"), "/home/op/jobs/");
    // An empty folder stays empty: a separator added here would turn "not set" into the root
    // folder.
    EXPECT_EQ(ConfigModel::WatchFolderText(""), "");
}

TEST(ConfigModelOpen, WatchChooserStartsAtTheLastFileFolderWhenNoneIsSet)
{
    EXPECT_EQ(ConfigModel::WatchChooserStart("", "/home/op/nc"), "/home/op/nc");
    // A folder that is set wins over that of the last file.
    EXPECT_EQ(ConfigModel::WatchChooserStart("/srv/watch/", "/home/op/nc"), "/srv/watch/");
    EXPECT_EQ(ConfigModel::WatchChooserStart("", ""), "");
}

} // namespace
