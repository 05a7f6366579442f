// The angular meter's needle position, tick labels and dial points.

#include "widgets/MeterGeometry.h"

#include <gtest/gtest.h>

namespace {

// Checks the arithmetic of an angular dial without a window. A value is scaled from its range onto
// the sweep between the start and end angles, ticks divide the same sweep, and PointAt() turns a
// dial angle into a pixel. Dial angles start at the left and run clockwise on the screen, so 90 is
// up and 180 is right.
TEST(MeterGeometry, NeedlePosition)
{
    // The position is the offset from the start angle, not the angle itself: over 180 to -180,
    // value 90 gives -90, and 180 - 90 points the needle at 90. Values beyond the range are not
    // clamped.
    struct {
        int min, max, start, end, value, position;
    } cases[] = {
        {0, 220, -20, 200, 0, 0},     {0, 220, -20, 200, 220, 220}, {0, 220, -20, 200, 300, 300}, // beyond the end
        {0, 220, -20, 200, -10, -10}, {0, 399, -90, 270, 1, 0},                                   // 0.9 truncates
        {0, 399, -90, 270, 2, 1},     {0, 399, -90, 270, 399, 360}, {0, 360, 180, -180, 90, -90}, // needle angle 90: up
        {0, 360, 180, -180, 0, 0},                               // needle angle 180: right
        {0, 360, 180, -180, 1, -1},   {50, 50, -20, 200, 70, 0}, // empty range: stays at the start
    };
    for (const auto& c : cases)
        EXPECT_EQ(MeterGeometry(c.min, c.max, c.start, c.end).NeedlePosition(c.value), c.position)
            << c.min << ".." << c.max << " over " << c.start << ".." << c.end << " value " << c.value;
}

TEST(MeterGeometry, MajorTicksRunFromStartToEndWithTheirValues)
{
    // Three ticks lie between the two ends, which makes five: the sweep of 220 is cut into four
    // steps of 55.
    const auto ticks = MeterGeometry(0, 220, -20, 200).MajorTicks(3);
    const double angles[] = {-20, 35, 90, 145, 200};
    const int labels[] = {0, 55, 110, 165, 220};
    ASSERT_EQ(ticks.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_DOUBLE_EQ(ticks[i].angle, angles[i]);
        EXPECT_EQ(ticks[i].label, labels[i]);
    }
    const auto full = MeterGeometry(0, 360, 180, -180).MajorTicks(3);
    ASSERT_EQ(full.size(), 5u);
    EXPECT_EQ(full[1].label, 90);
    EXPECT_DOUBLE_EQ(full[1].angle, 90);
    EXPECT_TRUE(MeterGeometry(0, 220, -20, 200).MajorTicks(0).empty());
    for (const auto& t : MeterGeometry(5, 5, 0, 180).MajorTicks(1))
        EXPECT_EQ(t.label, 5) << "an empty range labels every tick with its value";
}

TEST(MeterGeometry, PointsAroundTheCentre)
{
    using P = MeterGeometry::Point;
    EXPECT_EQ(MeterGeometry::PointAt(200, 100, 40, 0), (P{60, 50}));    // left
    EXPECT_EQ(MeterGeometry::PointAt(200, 100, 40, 90), (P{100, 10}));  // up
    EXPECT_EQ(MeterGeometry::PointAt(200, 100, 40, 270), (P{100, 90})); // down
    EXPECT_EQ(MeterGeometry::PointAt(200, 100, 40, 180).x, 140);        // right
    // Odd sizes halve downwards to the centre (100, 50), and with radius 0 the angle has no
    // effect.
    EXPECT_EQ(MeterGeometry::PointAt(201, 101, 0, 33), (P{100, 50}));
}

} // namespace
