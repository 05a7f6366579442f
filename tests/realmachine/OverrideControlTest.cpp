/*
 * Checks which override commands reach the motion module as feed and spindle percentages change.
 * The tests hand values to an OverrideControl and compare the texts the fake module recorded. A
 * control skips a value it has already sent, so the order of calls within a test matters.
 */
#include "realmachine/OverrideControl.h"

#include "foundation/FakeClock.h"
#include "realmachine/FakeMotionModule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr double FeedMove = 2.0 / 3.0;
constexpr double Rapid = 1.0;

class Overrides : public ::testing::Test {
protected:
    FakeClock m_clock{0};
    FakeMotionModule m_module{m_clock, 512};
    OverrideControl m_ovr{m_module};
};

TEST_F(Overrides, FeedOverrideTable)
{
    // Percent times factor is held to 0..100: 60 x 2/3 gives 40, while 150 x 1 stops at 100. When
    // disabled, the 200 is ignored and 100 goes out.
    const struct {
        double percent, factor;
        bool enabled;
        const char* sent;
    } cases[] = {
        {150, FeedMove, true, "Feed 100"}, {150, Rapid, true, "Feed 100"},  {80, Rapid, true, "Feed 80"},
        {60, FeedMove, true, "Feed 40"},   {200, Rapid, false, "Feed 100"}, {-20, Rapid, true, "Feed 0"},
    };
    for (const auto& c : cases) {
        OverrideControl fresh(m_module);
        ASSERT_TRUE(fresh.ChangeFeedOvr(c.percent, c.factor, c.enabled));
        EXPECT_EQ(m_module.GetCommands().back(), c.sent) << c.percent << " x " << c.factor;
    }
}

TEST_F(Overrides, SpindleOverrideTable)
{
    // The limit caps the speed: 120 % of 10000 is 12000, cut to 11000, hence 110. A limit of 0
    // leaves only the ceiling of 150.
    const struct {
        double rate, nominal, limit;
        bool enabled;
        const char* sent;
    } cases[] = {
        {120, 10000, 11000, true, "Spindle 110"},
        {120, 10000, 0, true, "Spindle 120"},
        {200, 10000, 0, true, "Spindle 150"},
        {50, 10000, 11000, false, "Spindle 100"},
    };
    for (const auto& c : cases) {
        OverrideControl fresh(m_module);
        ASSERT_TRUE(fresh.ChangeSpindleOvr(c.rate, c.nominal, c.limit, c.enabled));
        EXPECT_EQ(m_module.GetCommands().back(), c.sent) << c.rate;
    }
}

TEST_F(Overrides, RepeatSendsNothingUntilABreakHeldTheFeed)
{
    ASSERT_TRUE(m_ovr.ChangeFeedOvr(50, Rapid, true));
    ASSERT_TRUE(m_ovr.ChangeFeedOvr(50, Rapid, true));
    ASSERT_TRUE(m_ovr.ChangeFeedOvr(75, FeedMove, true)); // same effective 50
    ASSERT_TRUE(m_ovr.ChangeSpindleOvr(90, 1000, 0, true));
    ASSERT_TRUE(m_ovr.ChangeSpindleOvr(90, 1000, 0, true));
    // The hold leaves the module at 0, so the 50 after it is a change again and must go out.
    ASSERT_TRUE(m_ovr.HoldFeed());
    ASSERT_TRUE(m_ovr.ChangeFeedOvr(50, Rapid, true));
    EXPECT_EQ(m_module.GetCommands(), (std::vector<std::string>{"Feed 50", "Spindle 90", "Feed 0", "Feed 50"}));
}

TEST_F(Overrides, LostLinkIsReportedAndTheValueRetried)
{
    m_module.SetLinkUp(false);
    // A failed send must not be remembered, or the retry of 50 would be skipped as a repeat.
    EXPECT_FALSE(m_ovr.ChangeFeedOvr(50, Rapid, true));
    m_module.SetLinkUp(true);
    EXPECT_TRUE(m_ovr.ChangeFeedOvr(50, Rapid, true));
    EXPECT_EQ(m_module.GetCommands(), (std::vector<std::string>{"Feed 50"}));
}

} // namespace
