/*
 * Checks that speed words gathered one after another become a single ramp with their average speed
 * and the first word's point, and that this point is then located within a tick's travel. Add
 * collects the words; Take hands out the ramp and empties the collector.
 */
#include "realmachine/EngraverSpindle.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

AxisVector Xy(double x, double y)
{
    AxisVector v;
    v[0] = x;
    v[1] = y;
    return v;
}

} // namespace

TEST(EngraverSpindle, CountsTheWordsBetweenTwoCutsAsTheirAverageFromTheFirstOnesPoint)
{
    EngraverSpindle s;
    EXPECT_FALSE(s.Add(10000, 1, 2, 10000)) << "the speed in force, nothing counted: dropped";
    EXPECT_FALSE(s.Add(std::numeric_limits<double>::quiet_NaN(), 1, 2, 10000));
    EXPECT_FALSE(s.HasWords());
    EXPECT_TRUE(s.Add(6000, 1, 2, 10000));
    EXPECT_TRUE(s.Add(10000, 3, 4, 6000)) << "once counting, an equal word counts too";
    EXPECT_TRUE(s.Add(11000, 5, 6, 8000));
    // (6000 + 10000 + 11000) / 3 = 9000; the two refused words are not in the sum.
    EXPECT_DOUBLE_EQ(s.GetAverage(), 9000);

    const EngraverSpindle::Ramp ramp = s.Take();
    EXPECT_TRUE(ramp.on);
    EXPECT_DOUBLE_EQ(ramp.speed, 9000);
    EXPECT_DOUBLE_EQ(ramp.x, 1);
    EXPECT_DOUBLE_EQ(ramp.y, 2);
    EXPECT_FALSE(s.HasWords());
    EXPECT_FALSE(s.Take().on);

    EXPECT_TRUE(s.Add(7000, 8, 9, 9000));
    s.Clear();
    EXPECT_FALSE(s.HasWords());
}

TEST(EngraverSpindle, TheTickFractionIsWhereTheSpeedsPointIsPassed)
{
    // The fraction is the point's share of the way: (5 - 4) / (8 - 4) = 0.25. A tick without
    // travel must give 0, not a division by zero.
    const struct {
        const char* name;
        AxisVector point;
        AxisVector from;
        AxisVector to;
        double fraction;
    } cases[] = {
        {"a quarter into the tick", Xy(5, 0), Xy(4, 0), Xy(8, 0), 0.25},
        {"at its start", Xy(5, 0), Xy(5, 0), Xy(6, 0), 0.0},
        {"diagonal, half way", Xy(5, 5), Xy(4, 4), Xy(6, 6), 0.5},
        {"standing on the point", Xy(5, 5), Xy(5, 5), Xy(5, 5), 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EngraverSpindle s;
        ASSERT_TRUE(s.Add(1000, c.point[0], c.point[1], 0));
        EXPECT_NEAR(EngraverSpindle::TickFraction(s.Take(), c.from, c.to), c.fraction, 1e-12);
    }
}
