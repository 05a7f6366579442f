// The pen table's row texts and the pen tool settings under each choice.
#include "import/HpglPenTable.h"
#include "import/HpglPenForm.h"

#include <gtest/gtest.h>

namespace {

TEST(HpglPenTableRows, TextsAsListedAndOnlyUsedPens)
{
    HpglPen pen;
    pen.number = 3;
    pen.width = 0.3;
    pen.zDepth = -1;
    pen.spindleSpeed = 10000;
    pen.tool = 2;
    // Both feeds get the same value to show that their columns differ: the feed is cut to 500, the
    // Z feed keeps its decimal as 500.7.
    pen.feed = 500.7;
    pen.zFeed = 500.7;
    pen.active = false;
    const auto cells = HpglPenTable::Cells(pen);
    const std::array<std::string, 9> expected = {"3", "0.3", "0.0", "-1.0", "10000.0", "2", "500", "500.7", "0"};
    EXPECT_EQ(cells, expected);
    // A negative value tells cutting from rounding: cutting towards zero gives -80, while rounding
    // or flooring would give -81.
    pen.feed = -80.9;
    EXPECT_EQ(HpglPenTable::Cells(pen)[6], "-80");

    std::vector<HpglPen> pens(3);
    pens[0].used = true;
    pens[2].used = true;
    // The result holds indexes into the vector, not pen numbers. The extra parentheses keep the
    // macro from splitting the braced list at its comma.
    EXPECT_EQ(HpglPenTable::ListedPens(pens), (std::vector<int>{0, 2}));
    // Index 6 is the feed in Cells as well, so headings and cells have to keep the same order.
    EXPECT_STREQ(HpglPenTable::Headings()[6], "Feed (mm/min)");
}

TEST(HpglPenFormChoices, ValuesAndEnablingPerChoice)
{
    HpglPen pen;
    pen.width = 0.4;
    pen.zDepth = -2;
    pen.feed = 0; // falls back to the global feed where shown
    pen.zFeed = 300;
    pen.tool = 0;
    pen.spindleSpeed = 9000;
    HpglSettings g;
    g.zDepth = -1;
    g.feed = 500;
    g.zFeed = 400;
    g.tool = 7;
    g.spindleSpeed = 10000;
    // Each Field pairs the shown value with whether it can be edited. With all choices 0 the depth
    // shows the width 0.4, and the tool shows the global 7 because the pen's own is 0, yet stays
    // editable.
    struct Row {
        int z, feed, tool;
        HpglPenForm::Field zDepth, feedF, zFeed, toolF, spindle;
        bool selectTool;
    } rows[] = {
        {0, 0, 0, {0.4, false}, {500, false}, {300, false}, {7, true}, {9000, true}, true},
        {1, 1, 1, {-1, false}, {500, false}, {400, false}, {7, false}, {10000, false}, false},
        {2, 2, 1, {-2, true}, {500, true}, {300, true}, {7, false}, {10000, false}, false},
    };
    const auto same = [](const HpglPenForm::Field& a, const HpglPenForm::Field& b) {
        return a.value == b.value && a.enabled == b.enabled;
    };
    for (const Row& r : rows) {
        g.zSelection = r.z;
        g.feedSelection = r.feed;
        g.toolSelection = r.tool;
        // The form is built anew for each row from the same pen, so For must leave the pen as it
        // is or later rows would start from changed values.
        const HpglPenForm f = HpglPenForm::For(pen, g);
        SCOPED_TRACE(r.z);
        EXPECT_TRUE(same(f.zDepth, r.zDepth));
        EXPECT_TRUE(same(f.feed, r.feedF));
        EXPECT_TRUE(same(f.zFeed, r.zFeed));
        EXPECT_TRUE(same(f.tool, r.toolF));
        EXPECT_TRUE(same(f.spindleSpeed, r.spindle));
        EXPECT_EQ(f.selectToolEnabled, r.selectTool);
    }
    // OK stores disabled fields like enabled ones.
    g.feedSelection = 1;
    // The depth and tool choices are still those of the last row, 2 and 1. The form therefore
    // shows feed 500, Z feed 400 and tool 7 as disabled global values, and ApplyTo writes them
    // over the pen's 0, 300 and 0.
    HpglPenForm f = HpglPenForm::For(pen, g);
    f.active = false;
    f.ApplyTo(pen);
    EXPECT_EQ(pen.feed, 500);
    EXPECT_EQ(pen.zFeed, 400);
    EXPECT_EQ(pen.tool, 7);
    EXPECT_FALSE(pen.active);
}

} // namespace
