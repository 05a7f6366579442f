// The colour picker's buttons and chosen index, without a window.

#include "tools/ToolColourChoice.h"

#include <gtest/gtest.h>

namespace {

// The count is the number of materials less 30, never below zero: 60 gives 30, 31 gives 1, 12 and
// -5 give 0.
TEST(ToolColourChoice, OneButtonPerEntryFrom30)
{
    const struct {
        int materials;
        int buttons;
    } cases[] = {{60, 30}, {31, 1}, {30, 0}, {12, 0}, {0, 0}, {-5, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(ToolColourChoice(c.materials).ButtonCount(), c.buttons) << c.materials;
}

TEST(ToolColourChoice, ButtonKShowsWhatAToolOfIndexKIsDrawnWith)
{
    const ToolColourChoice choice(60);
    // Index 0 does not follow the 30 + k rule of the others: it yields -1, not entry 30.
    EXPECT_EQ(choice.MaterialOfButton(0), -1); // the default material
    EXPECT_EQ(choice.MaterialOfButton(1), 31);
    EXPECT_EQ(choice.MaterialOfButton(29), 59);
}

TEST(ToolColourChoice, PresetOutsideTheTableIsZero)
{
    const struct {
        int preset;
        int selection;
    } cases[] = {{7, 7}, {0, 0}, {-1, 0}, {59, 59}, {60, 0}, {1000, 0}};
    for (const auto& c : cases) {
        ToolColourChoice choice(60);
        // The click leaves 3 selected, so a refused preset must reset to 0 and not merely keep
        // what was there. The limit is the 60 materials, not the 30 buttons, hence 59 stays.
        choice.Click(3);
        choice.Preset(c.preset);
        EXPECT_EQ(choice.Selection(), c.selection) << c.preset;
    }
}

TEST(ToolColourChoice, ClickSelectsTheButtonsIndexAndAStrangerZero)
{
    ToolColourChoice choice(60);
    EXPECT_EQ(choice.Selection(), 0);
    choice.Click(29);
    EXPECT_EQ(choice.Selection(), 29);
    choice.Click(30); // no such button
    EXPECT_EQ(choice.Selection(), 0);
    // The selection was already 0, so the preset makes the next reset visible.
    choice.Preset(12);
    choice.Click(-1);
    EXPECT_EQ(choice.Selection(), 0);
}

TEST(ToolColourChoice, WithoutButtonsThePresetStays)
{
    ToolColourChoice choice(30);
    choice.Preset(17);
    EXPECT_EQ(choice.ButtonCount(), 0);
    EXPECT_EQ(choice.Selection(), 17);
}

} // namespace
