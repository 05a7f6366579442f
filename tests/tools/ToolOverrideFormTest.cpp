/*
 * Checks the two functions behind the override dialog: ForTool fills a view from the tool table,
 * the override flags and a default feed, and Check tests the entered feed and speed, returning an
 * empty text when both are acceptable.
 */
#include "tools/ToolOverrideForm.h"

#include "parameters/ToolTable.h"

#include <gtest/gtest.h>

namespace {

class ToolOverrideFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // One record is added three times with a new number and feed. The feeds 0, 0.5 and 1 lie
        // around the smallest feed of 1.0, while speed, name and place stay the same.
        ToolRecord t;
        t.numT = 5;
        t.numP = 2;
        t.name = "Mill";
        t.defaultS = 18000;
        t.defaultF = 0;
        m_table.AddTool(t);
        t.numT = 6;
        t.defaultF = 0.5;
        m_table.AddTool(t);
        t.numT = 7;
        t.defaultF = 1;
        m_table.AddTool(t);
    }
    ToolTable m_table;
};

TEST_F(ToolOverrideFormTest, ShowsTheToolAndFallsBackToTheDefaultFeed)
{
    // A stored feed below 1 is replaced by the 750 passed in, so 0.5 shows "750.0" but 1 shows
    // "1.0". Tool 0 is not added in SetUp and still counts as found, with an empty name after "T0
    // ".
    const struct {
        int tool;
        const char* label;
        const char* feed;
    } cases[] = {{5, "T5 Mill", "750.0"}, {6, "T6 Mill", "750.0"}, {7, "T7 Mill", "1.0"}, {0, "T0 ", "750.0"}};
    for (const auto& c : cases) {
        const ToolOverrideForm::View v = ToolOverrideForm::ForTool(m_table, c.tool, true, false, 750);
        EXPECT_TRUE(v.found) << c.tool;
        EXPECT_EQ(v.label, c.label);
        EXPECT_EQ(v.feed, c.feed) << c.tool;
        EXPECT_TRUE(v.overrideF);
        EXPECT_FALSE(v.overrideS);
    }
    EXPECT_EQ(ToolOverrideForm::ForTool(m_table, 5, false, true, 750).speed, "18000.0");
}

TEST_F(ToolOverrideFormTest, UnknownToolLeavesTheDialogAsBuilt)
{
    // Both flags are passed as true, yet the view for an unknown tool reports them as false:
    // nothing is filled in once the lookup fails.
    const ToolOverrideForm::View v = ToolOverrideForm::ForTool(m_table, 99, true, true, 750);
    EXPECT_FALSE(v.found);
    EXPECT_EQ(v.label, "");
    EXPECT_FALSE(v.overrideF);
    EXPECT_EQ(v.feed, "");
}

TEST(ToolOverrideFormCheck, RefusesFieldsOutsideTheirRange)
{
    const std::optional<double> none;
    // Both ends of each range are allowed: 1 to 10000 for the feed, and the passed limits 100 to
    // 24000 for the speed. An entry without a value is refused like one out of range.
    const struct {
        std::optional<double> feed;
        std::optional<double> speed;
        bool ok;
    } cases[] = {{1, 100, true},      {10000, 24000, true}, {none, 100, false}, {0, 100, false},     {0.5, 100, false},
                 {10001, 100, false}, {100, none, false},   {100, 99, false},   {100, 24001, false}, {100, 100, true}};
    for (const auto& c : cases) {
        const std::string message = ToolOverrideForm::Check(c.feed, c.speed, 100, 24000);
        EXPECT_EQ(message.empty(), c.ok) << c.feed.value_or(-1) << " / " << c.speed.value_or(-1) << ": " << message;
    }
    EXPECT_EQ(ToolOverrideForm::Check(0, 100, 100, 24000), "Feed rate must lie between 1.0 and 10000.0");
    EXPECT_EQ(ToolOverrideForm::Check(5, 0, 100, 24000), "Speed must lie between 100.0 and 24000.0");
}

} // namespace
