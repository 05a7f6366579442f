/*
 * Checks how MakeAnfahrt lowers the tool along the start of a segment. It takes a depth and a ramp
 * length, descends evenly over that length, and leaves the resulting elements in m_splitElements.
 * The element in which the ramp ends is cut in two: a sloping part, and a level rest at full
 * depth. The result is true when full depth was reached, and the depth reached and the segment's
 * length are handed back as well. Lines, arcs, full circles and zero lengths are covered.
 */
#include "postprocessor/PostProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using PP = PostProcessor;

// One straight element along x at height 0; a length of 0 gives an element whose ends coincide.
PP::tSegment LineSegment(double length)
{
    PP::tSegment s;
    PP::tElement e;
    e.m_start = {0, 0, 0};
    e.m_end = {length, 0, 0};
    s.m_elements.push_back(e);
    return s;
}

TEST(Approach, RampEndsInsideALine)
{
    PP pp;
    PP::tSegment seg = LineSegment(10);
    double reached = 0, length = 0;
    // Depth 2 over a ramp of 4 cuts the line at x = 4. The reported length is that of the whole
    // segment, not of the ramp.
    ASSERT_TRUE(pp.MakeAnfahrt(seg, 2, 4, reached, length));
    EXPECT_DOUBLE_EQ(reached, 2);
    EXPECT_DOUBLE_EQ(length, 10);
    const auto& s = pp.m_splitElements;
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].m_start, PP::tPoint(0, 0, 0));
    EXPECT_EQ(s[0].m_end, PP::tPoint(4, 0, -2));
    EXPECT_EQ(s[1].m_start, PP::tPoint(4, 0, -2));
    EXPECT_EQ(s[1].m_end, PP::tPoint(10, 0, -2));
}

TEST(Approach, ShortSegmentReportsDepthAndLength)
{
    PP pp;
    PP::tSegment seg = LineSegment(5);
    double reached = 0, length = 0;
    // Only 5 of the ramp's 10 units fit, so half of the depth is reached: 2 * 5 / 10 = 1. The
    // element stays whole and ends at z = -1.
    EXPECT_FALSE(pp.MakeAnfahrt(seg, 2, 10, reached, length));
    EXPECT_DOUBLE_EQ(reached, 1);
    EXPECT_DOUBLE_EQ(length, 5);
    ASSERT_EQ(pp.m_splitElements.size(), 1u);
    EXPECT_DOUBLE_EQ(pp.m_splitElements[0].m_end.z, -1);
}

TEST(Approach, ZeroRampIsAStraightDescentAtTheStart)
{
    PP pp;
    PP::tSegment seg = LineSegment(10);
    double reached = 0, length = 0;
    // With no ramp, a vertical element is put in front and the whole line then runs at full depth.
    ASSERT_TRUE(pp.MakeAnfahrt(seg, 3, 0, reached, length));
    const auto& s = pp.m_splitElements;
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].m_end, PP::tPoint(0, 0, -3));
    EXPECT_EQ(s[1].m_end, PP::tPoint(10, 0, -3));
}

TEST(Approach, ArcSplitsAtTheRampsAngle)
{
    for (bool clockwise : {false, true}) {
        PP pp;
        PP::tSegment seg;
        PP::tElement arc;
        arc.m_kind = PP::ELEM_POLYARC;
        arc.m_radius = 10;
        // The sign of the sweep goes with the direction: negative is clockwise here, and both
        // parts of the split must keep to it.
        arc.m_sweep = clockwise ? -90 : 90;
        arc.m_clockwise = clockwise;
        arc.m_centre = {0, 0, 0};
        arc.m_start = {10, 0, 0};
        arc.m_end = clockwise ? PP::tPoint(0, -10, 0) : PP::tPoint(0, 10, 0);
        seg.m_elements.push_back(arc);
        double reached = 0, length = 0;
        ASSERT_TRUE(pp.MakeAnfahrt(seg, 1, 5, reached, length));
        EXPECT_NEAR(length, 10 * M_PI / 2, 1e-12);
        const auto& s = pp.m_splitElements;
        ASSERT_EQ(s.size(), 2u);
        // A ramp of 5 on a radius of 10 spans 5 / 10 = 0.5 radians, which is 90 / pi or about
        // 28.65 degrees.
        const double alpha = 90 / M_PI;
        EXPECT_NEAR(std::fabs(s[0].m_sweep), alpha, 1e-9);
        EXPECT_NEAR(std::fabs(s[1].m_sweep), 90 - alpha, 1e-9);
        EXPECT_EQ(s[0].m_sweep < 0, clockwise);
        const double a = (clockwise ? -alpha : alpha) * M_PI / 180;
        EXPECT_NEAR(s[0].m_end.x, 10 * std::cos(a), 1e-9);
        EXPECT_NEAR(s[0].m_end.y, 10 * std::sin(a), 1e-9);
        EXPECT_DOUBLE_EQ(s[0].m_end.z, -1);
        EXPECT_DOUBLE_EQ(s[1].m_end.z, -1);
    }
}

TEST(Approach, FullCircleIsSplitLikeAFullTurn)
{
    PP pp;
    PP::tSegment seg;
    PP::tElement c;
    c.m_kind = PP::ELEM_CIRCLE;
    c.m_radius = 10;
    c.m_centre = {0, 0, 0};
    // Start and end coincide, so the turn cannot be derived from the end points; the circle has to
    // count as 360 degrees.
    c.m_start = c.m_end = {0, 10, 0};
    seg.m_elements.push_back(c);
    double reached = 0, length = 0;
    // The circumference is about 62.83 and the ramp about 15.71, a quarter of it, which leaves 270
    // degrees for the second part.
    ASSERT_TRUE(pp.MakeAnfahrt(seg, 2, 10 * M_PI / 2, reached, length));
    const auto& s = pp.m_splitElements;
    ASSERT_EQ(s.size(), 2u);
    // A quarter turn clockwise from the top ends at (10, 0).
    EXPECT_EQ(s[0].m_kind, PP::ELEM_ARC);
    EXPECT_TRUE(s[0].m_clockwise);
    EXPECT_NEAR(s[0].m_end.x, 10, 1e-9);
    EXPECT_NEAR(s[0].m_end.y, 0, 1e-9);
    EXPECT_DOUBLE_EQ(s[0].m_end.z, -2);
    EXPECT_EQ(s[1].m_end, PP::tPoint(0, 10, -2));
    EXPECT_NEAR(s[1].m_sweep, 270, 1e-9);

    // Shorter than the ramp: taken whole, part of the way down.
    PP pp2;
    PP::tSegment seg2 = seg;
    const double u = 2 * M_PI * 10;
    // The ramp is twice the circumference, so one turn covers half of the depth of 2.
    EXPECT_FALSE(pp2.MakeAnfahrt(seg2, 2, 2 * u, reached, length));
    ASSERT_EQ(pp2.m_splitElements.size(), 1u);
    EXPECT_NEAR(pp2.m_splitElements[0].m_end.z, -1, 1e-12);
}

TEST(Approach, ZeroLengthFirstElementIsTheDescent)
{
    PP pp;
    PP::tSegment seg = LineSegment(0);
    PP::tElement e;
    e.m_start = {0, 0, 0};
    e.m_end = {5, 0, 0};
    seg.m_elements.push_back(e);
    double reached = 0, length = 0;
    ASSERT_TRUE(pp.MakeAnfahrt(seg, 1, 0, reached, length));
    // The element without length becomes the descent itself, so no extra vertical element is added
    // and the count stays at 2.
    ASSERT_EQ(pp.m_splitElements.size(), 2u);
    EXPECT_DOUBLE_EQ(pp.m_splitElements[0].m_end.z, -1);
    EXPECT_DOUBLE_EQ(pp.m_splitElements[1].m_start.z, -1);
    EXPECT_DOUBLE_EQ(pp.m_splitElements[1].m_end.z, -1);
}

} // namespace
