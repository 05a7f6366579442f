/*
 * Checks the lookups that describe machine kinds, their axis layouts and their doubled axes, then
 * the choice control that shows just the entries picked by a bit mask. The MachineKinds tests
 * compare results with fixed tables and also pass indices outside them, which must give a neutral
 * answer such as an empty name or an empty map. The MaskedChoice tests change the mask or the
 * selection and compare what a fake control then holds. An axis map has nine slots filled from the
 * front, and 0 marks a free slot.
 */
#include "parameters/MachineKinds.h"
#include "AxisNumbers.h"
#include "parameters/MaskedChoice.h"

#include "FakeChoiceControl.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

using namespace AxisNumbers;
using Map = std::array<int, 9>;

// The map starts zeroed, so it compares equal to a shorter literal such as Map{X, Y}, whose
// remaining slots are zero too.
Map AxisMapOf(int kind, int layout)
{
    Map m{};
    MachineKinds::GetAxisMap(m.data(), kind, layout);
    return m;
}

TEST(MachineKindsTest, KindsAndLayoutCounts)
{
    EXPECT_EQ(MachineKinds::GetNumKinds(), 7);
    const int layouts[] = {7, 3, 3, 3, 2, 3, 3};
    for (int k = 0; k < 7; ++k) {
        EXPECT_EQ(MachineKinds::GetNumLayouts(k), layouts[k]) << "kind " << k;
        // Custom is the last layout of a kind, so its index is the count minus one: 6 for kind 0,
        // 1 for kind 4.
        EXPECT_EQ(MachineKinds::GetLayoutName(k, layouts[k] - 1), "Custom") << "kind " << k;
        EXPECT_EQ(AxisMapOf(k, layouts[k] - 1), Map{}) << "Custom has an empty map";
    }
    EXPECT_EQ(MachineKinds::GetNumLayouts(7), 0);
    EXPECT_EQ(MachineKinds::GetNumLayouts(-1), 0);
    EXPECT_EQ(MachineKinds::GetKindName(7), "");
    EXPECT_EQ(MachineKinds::GetKindName(4), "Foam cutter");
    EXPECT_TRUE(MachineKinds::IsEngraver(1));
    EXPECT_TRUE(MachineKinds::IsEngraver(2));
    EXPECT_FALSE(MachineKinds::IsEngraver(5));
}

TEST(MachineKindsTest, LayoutMapsAndFallback)
{
    EXPECT_EQ(AxisMapOf(0, 5), (Map{X, Y, Z, B, C}));
    EXPECT_EQ(AxisMapOf(3, 0), (Map{X, Y, C}));
    EXPECT_EQ(AxisMapOf(4, 0), (Map{X, Y, U, V}));
    EXPECT_EQ(AxisMapOf(6, 0), (Map{X, Y}));
    // Kind 0 has layouts 0 to 6, so 7 is the first index past the end.
    EXPECT_EQ(AxisMapOf(0, 7), Map{});
    EXPECT_EQ(MachineKinds::GetAxisLayout(9, 0).name, std::string("none"));
    EXPECT_EQ(MachineKinds::GetNumDoubleAxisOptions(9, 0), 1);
    EXPECT_EQ(MachineKinds::GetLayoutName(0, 7), "");
}

TEST(MachineKindsTest, DoubleAxisOptions)
{
    EXPECT_EQ(MachineKinds::GetNumDoubleAxisOptions(1, 0), 3);
    EXPECT_EQ(MachineKinds::GetDoubleAxisName(1, 0, 2), "double Y");
    EXPECT_EQ(MachineKinds::GetDoubleAxisName(1, 0, 3), "");
    EXPECT_EQ(MachineKinds::GetDoubleAxisOption(0, 0, 6), 6);
    // The options here end at index 6; an index beyond either end falls back to 0, which doubles
    // nothing.
    EXPECT_EQ(MachineKinds::GetDoubleAxisOption(0, 0, 7), 0);
    EXPECT_EQ(MachineKinds::GetDoubleAxisOption(0, 0, -1), 0);
    EXPECT_EQ(MachineKinds::GetNumDoubleAxisOptions(4, 0), 1);
    EXPECT_EQ(MachineKinds::GetDoubleAxisName(4, 0, 0), "none");
}

struct ConvertCase {
    int from, to, layout, expected;
};

TEST(MachineKindsTest, ConvertLayout)
{
    // The rows fit a shift between kinds: 0 to 1 adds one, 1 to 0 takes one off. A result outside
    // the target's layouts becomes 0, and so does an unknown kind on either side.
    const ConvertCase cases[] = {
        {0, 1, 0, 1},                                            // "3 Axis XYZ" to "3 Axis XYZ"
        {1, 0, 0, 0},                                            // -1 is not valid
        {0, 2, 0, 0},                                            // voicecoil alignment 0
        {1, 2, 1, 0}, {1, 0, 1, 0},  {0, 4, 0, 1}, {0, 4, 1, 0}, // 2 is not a foam cutter layout
        {7, 0, 0, 0}, {0, -1, 0, 0},
    };
    for (const ConvertCase& c : cases)
        EXPECT_EQ(MachineKinds::ConvertLayout(c.from, c.to, c.layout), c.expected)
            << c.from << "->" << c.to << " layout " << c.layout;
}

struct DoubleCase {
    Map in;
    int option;
    bool ok;
    Map out;
};

TEST(MachineKindsTest, ApplyDoubledAxes)
{
    // The option is a set of bits: 1 doubles X, 2 doubles Y and 4 doubles Z, so 6 doubles Y and Z.
    // The copy goes right behind its axis and later axes move up. Five axes with three copies use
    // eight of the nine slots; eight axes leave room for one copy only.
    const DoubleCase cases[] = {
        {{X, Y, Z}, 3, true, {X, X, Y, Y, Z}},
        {{X, Y, Z}, 6, true, {X, Y, Y, Z, Z}},
        {{X, Y, Z, A, B}, 7, true, {X, X, Y, Y, Z, Z, A, B}},
        {{X, Y, Z}, 0, true, {X, Y, Z}},
        {{X, Y, C}, 4, true, {X, Y, C}}, // no Z: skipped
        // X fills the ninth slot, Y then finds none: all restored
        {{X, Y, Z, A, B, C, U, V}, 3, false, {X, Y, Z, A, B, C, U, V}},
    };
    for (const DoubleCase& c : cases) {
        Map m = c.in;
        EXPECT_EQ(MachineKinds::ApplyDoubledAxes(m.data(), c.option), c.ok) << "option " << c.option;
        // The map is compared after a refused call too, because a half-applied doubling must not
        // remain.
        EXPECT_EQ(m, c.out) << "option " << c.option;
    }
}

TEST(MachineKindsTest, BitHelpers)
{
    // Bits are asked for by rank, starting at 1, and reported by position, starting at 0: 0b1010
    // has its first set bit at 1 and its second at 3.
    EXPECT_EQ(MachineKinds::NthBitPosition(0b1010, 1), 1);
    EXPECT_EQ(MachineKinds::NthBitPosition(0b1010, 2), 3);
    EXPECT_EQ(MachineKinds::NthBitPosition(0b1010, 3), -1);
    EXPECT_EQ(MachineKinds::NthBitPosition(0b1010, 0), -1);
    EXPECT_EQ(MachineKinds::NthBitPosition(0x80000000u, 1), 31);
    // The second argument is a limit that is itself left out: 3 looks at bits 0 to 2 and finds
    // one, 4 also takes in bit 3.
    EXPECT_EQ(MachineKinds::CountSetBits(0b1010, 3), 1);
    EXPECT_EQ(MachineKinds::CountSetBits(0b1010, 4), 2);
}

TEST(MachineKindsTest, FillMachineKindChoiceInKindOrder)
{
    FakeChoiceControl choice;
    MachineKinds::FillMachineKindChoice(choice);
    ASSERT_EQ(choice.GetCount(), 7);
    for (int k = 0; k < 7; ++k)
        EXPECT_EQ(choice.items[static_cast<size_t>(k)], MachineKinds::GetKindName(k));
}

TEST(MaskedChoiceTest, SetMaskAppliesOnlyTheDifference)
{
    FakeChoiceControl control;
    // An entry already in the control must be gone once the choice is bound to it.
    control.items = {"stale"};
    MaskedChoice choice(0b111, &control, "-");
    EXPECT_EQ(control.items, (std::vector<std::string>{"-", "X", "Y"}));

    control.SetSelection(1);
    EXPECT_EQ(choice.GetSelectedIndex(), 1);
    const int insertsBefore = control.inserts;
    // From 0b111 only bit 1 goes and only bit 4 comes, so one delete and one insert must do;
    // refilling the list would raise both counts.
    choice.SetMask(0b10101); // bits 0, 2, 4
    EXPECT_EQ(control.items, (std::vector<std::string>{"-", "Y", "A"}));
    EXPECT_EQ(control.deletes, 1);
    EXPECT_EQ(control.inserts - insertsBefore, 1);

    control.SetSelection(1);
    // The selected index is a bit number, not a list position: position 1 is now "Y", which is bit
    // 2.
    EXPECT_EQ(choice.GetSelectedIndex(), 2);
    EXPECT_EQ(choice.GetSelectedText(), "Y");
    choice.SetSelectedIndex(4);
    EXPECT_EQ(control.GetSelection(), 2);
    // An index without a visible entry clears the selection, which then reads back as 0.
    choice.SetSelectedIndex(28);
    EXPECT_EQ(control.GetSelection(), -1);
    EXPECT_EQ(choice.GetSelectedIndex(), 0);
    choice.SetSelectedIndex(-1);
    EXPECT_EQ(control.GetSelection(), -1);
}

TEST(MaskedChoiceTest, WithoutControlOnlyTheMaskChanges)
{
    MaskedChoice choice;
    choice.SetMask(0xF0000001u); // bits 28..31 are not names
    EXPECT_EQ(choice.GetMask(), 0xF0000001u);
    EXPECT_EQ(choice.GetSelectedIndex(), 0);
    choice.SetSelectedIndex(0);

    FakeChoiceControl control;
    // The mask keeps its high bits, but only bits 0 and 1 lead to entries here.
    MaskedChoice bound(0xF0000003u, &control, "-");
    EXPECT_EQ(control.items, (std::vector<std::string>{"-", "X"}));
}

} // namespace
