/*
 * Checks how PostProcessor merges open segments that meet at their ends, and how it derives the
 * extents and zero offset from the enabled layers. Some tests feed lines through intake, which
 * already joins what it can; others write segments straight into a layer to control what the
 * merging sees. The random test runs the indexed passes and a plain scan on equal copies until
 * neither merges further, then compares them segment by segment.
 */
#include "postprocessor/PostProcessor.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <random>
#include <type_traits>
#include <utility>

namespace {

using PP = PostProcessor;

void OptLine(PP& pp, double x1, double y1, double x2, double y2, const std::string& layer = "L")
{
    pp.GCaddLine(DL_LineData(x1, y1, 0, x2, y2, 0), layer);
}

// Two open segments built by hand, bypassing intake.
void TwoSegments(PP& pp, PP::tPoint a1, PP::tPoint a2, PP::tPoint b1, PP::tPoint b2)
{
    // Creates layer 0, which the loop below writes to.
    pp.GetLayerIndex("L");
    for (auto ends : {std::make_pair(a1, a2), std::make_pair(b1, b2)}) {
        PP::tSegment s;
        PP::tElement e;
        e.m_start = ends.first;
        e.m_end = ends.second;
        s.m_elements.push_back(e);
        pp.m_layers[0].m_segments.push_back(s);
    }
    // The segments went into the list behind intake's back, so an index built from earlier
    // contents must not be used again.
    pp.InvalidateChainIndex();
}

TEST(Optimize, ThreeLinesBecomeOneSegment)
{
    PP pp;
    OptLine(pp, 0, 0, 10, 0);
    OptLine(pp, 20, 0, 30, 0);
    // Touches both segments, but intake attaches a line to one only: it goes behind segment 0, and
    // the gap to segment 1 is left for the optimisation to close.
    OptLine(pp, 10, 0, 20, 0);
    ASSERT_EQ(pp.m_layers[0].m_segments.size(), 2u);
    EXPECT_EQ(pp.m_layers[0].m_segments[0].m_elements.size(), 2u);
    pp.OptimizeAllSegments();
    const auto& segs = pp.m_layers[0].m_segments;
    // A merged segment stays in the list, disabled, so the other segments keep their indices.
    ASSERT_EQ(segs.size(), 2u);
    EXPECT_FALSE(segs[1].m_enabled);
    ASSERT_EQ(segs[0].m_elements.size(), 3u);
    EXPECT_DOUBLE_EQ(segs[0].m_elements.back().m_end.x, 30);
    // Running it again changes nothing.
    pp.OptimizeAllSegments();
    EXPECT_EQ(pp.m_layers[0].m_segments[0].m_elements.size(), 3u);
}

TEST(Optimize, ReversesWhereTheEndsRequire)
{
    // B ends where A ends: B is reversed and goes behind A.
    PP behind;
    // Through intake the second line would be joined at once. Built by hand, the two are still
    // separate when the optimisation starts.
    TwoSegments(behind, {0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {10, 0, 0});
    behind.OptimizeAllSegments();
    const auto& a = behind.m_layers[0].m_segments[0].m_elements;
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a.back().m_start, PP::tPoint(10, 0, 0));
    EXPECT_EQ(a.back().m_end, PP::tPoint(20, 0, 0));

    // B begins where A begins: B is reversed and goes in front of A.
    PP front;
    TwoSegments(front, {0, 0, 0}, {10, 0, 0}, {0, 0, 0}, {0, 10, 0});
    front.OptimizeAllSegments();
    const auto& f = front.m_layers[0].m_segments[0].m_elements;
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f.front().m_start, PP::tPoint(0, 10, 0));
}

TEST(Optimize, ReversedArcKeepsItsCircle)
{
    PP pp;
    pp.GetLayerIndex("L");
    PP::tSegment s;
    PP::tElement arc;
    arc.m_kind = PP::ELEM_ARC;
    arc.m_startAngle = 0;
    arc.m_endAngle = 90;
    arc.m_sweep = 90;
    arc.m_radius = 10;
    arc.m_start = {10, 0, 0};
    arc.m_end = {0, 10, 0};
    s.m_elements.push_back(arc);
    pp.m_layers[0].m_segments.push_back(s);
    PP::tPoint b, e;
    // b and e are outputs: the begin and end of the segment after the turn.
    pp.ReverseSegment(0, 0, b, e);
    const auto& r = pp.m_layers[0].m_segments[0].m_elements.front();
    // Direction and angles must change together. With the angles swapped but the direction kept,
    // 90 to 0 would run counterclockwise over the other 270 degrees of the circle.
    EXPECT_TRUE(r.m_clockwise);
    EXPECT_DOUBLE_EQ(r.m_startAngle, 90);
    EXPECT_DOUBLE_EQ(r.m_endAngle, 0);
    EXPECT_EQ(b, PP::tPoint(0, 10, 0));
    EXPECT_EQ(e, PP::tPoint(10, 0, 0));
}

TEST(Optimize, CirclesStayAndEmptyLayersAreDisabled)
{
    PP pp;
    // Both circles begin and end at the same point, so only their closed flag keeps them from
    // being merged.
    pp.GCaddCircle(DL_CircleData(0, 0, 0, 5), "C");
    pp.GCaddCircle(DL_CircleData(0, 0, 0, 5), "C");
    pp.GetLayerIndex("Empty");
    const int disabledOnly = pp.GetLayerIndex("D");
    OptLine(pp, 0, 0, 1, 0, "D");
    pp.m_layers[disabledOnly].m_segments[0].m_enabled = false;
    pp.OptimizeAllSegments();
    EXPECT_TRUE(pp.m_layers[0].m_segments[0].m_enabled);
    EXPECT_TRUE(pp.m_layers[0].m_segments[1].m_enabled);
    // Layer 1 has no segments at all and is switched off. Layer D keeps its state, although its
    // only segment is disabled.
    EXPECT_FALSE(pp.m_layers[1].m_params.m_enabled);
    EXPECT_TRUE(pp.m_layers[disabledOnly].m_params.m_enabled);
}

// The optimisation pass as a scan of every later segment, for comparison.
bool ReferencePass(PP& pp, int layer)
{
    auto& segs = pp.m_layers[layer].m_segments;
    auto open = [&](int i) { return segs[i].m_enabled && !segs[i].m_closed && !segs[i].m_elements.empty(); };
    bool merged = false;
    // The cast comes before the subtraction: an empty list gives -1 and no turn of the loop, where
    // an unsigned size would wrap round.
    for (int i = 0; i < static_cast<int>(segs.size()) - 1; ++i) {
        if (!open(i))
            continue;
        for (int j = i + 1; j < static_cast<int>(segs.size()); ++j) {
            if (!open(j))
                continue;
            // Read anew for each j, because a merge just before has moved an end of segment i.
            // Segments already passed are not tried against the new end, which is why the caller
            // repeats the pass.
            const PP::tPoint b1 = segs[i].m_elements.front().m_start, e1 = segs[i].m_elements.back().m_end;
            const PP::tPoint b2 = segs[j].m_elements.front().m_start, e2 = segs[j].m_elements.back().m_end;
            // The order decides when several ends meet: for i (0,0)->(10,0) and j (10,0)->(0,0),
            // tests 1 and 2 both hold and j goes in front.
            int test = pp.PointsEqual(e2, b1)   ? 1
                       : pp.PointsEqual(b2, e1) ? 2
                       : pp.PointsEqual(b2, b1) ? 3
                       : pp.PointsEqual(e2, e1) ? 4
                                                : 0;
            if (test == 0)
                continue;
            PP::tPoint nb, ne;
            // After the turn, case 3 has become case 1 and case 4 has become case 2, so only front
            // or behind is left to choose.
            if (test >= 3)
                pp.ReverseSegment(layer, j, nb, ne);
            auto& t = segs[i].m_elements;
            const bool before = test == 1 || test == 3;
            std::remove_reference_t<decltype(t)> joined;
            for (const auto& e : before ? segs[j].m_elements : t)
                joined.push_back(e);
            for (const auto& e : before ? t : segs[j].m_elements)
                joined.push_back(e);
            t = std::move(joined);
            // Its pieces now live in segment i as well; disabling it keeps them from being used
            // twice.
            segs[j].m_enabled = false;
            merged = true;
        }
    }
    // Each merge disables one segment, so repeated passes must come to an end.
    return merged;
}

TEST(Optimize, IndexedPassesMatchAFullScan)
{
    std::uniform_int_distribution<int> grid(0, 8);
    std::uniform_int_distribution<int> jit(0, 4);
    // Meeting is not transitive here: 0 and 0.005 match, 0 and -0.01 lie at the limit, but 0.005
    // and -0.01 are 0.015 apart. The partner found first therefore changes the result.
    const double jitter[] = {0, 0, 0.005, -0.01, 0.02};
    for (unsigned seed = 1; seed <= 30; ++seed) {
        std::mt19937 rng(seed);
        auto c = [&] { return grid(rng) + jitter[jit(rng)]; };
        PP a;
        a.GetLayerIndex("L");
        for (int n = 0; n < 150; ++n) {
            PP::tSegment s;
            PP::tElement e;
            e.m_start = {c(), c(), 0};
            e.m_end = {c(), c(), 0};
            s.m_elements.push_back(e);
            // Nine of the 150 are closed; they must stay untouched even where their ends meet
            // others.
            s.m_closed = n % 17 == 0;
            a.m_layers[0].m_segments.push_back(s);
        }
        PP b;
        // Copied before either side runs, so both start from the same segments.
        b.m_layers = a.m_layers;
        while (a.OptimizeLayerSegments(0)) {}
        while (ReferencePass(b, 0)) {}
        const auto& sa = a.m_layers[0].m_segments;
        const auto& sb = b.m_layers[0].m_segments;
        for (std::size_t i = 0; i < sa.size(); ++i) {
            ASSERT_EQ(sa[i].m_enabled, sb[i].m_enabled) << "seed " << seed << " seg " << i;
            ASSERT_EQ(sa[i].m_elements.size(), sb[i].m_elements.size()) << "seed " << seed << " seg " << i;
            auto ib = sb[i].m_elements.begin();
            for (const auto& e : sa[i].m_elements) {
                ASSERT_EQ(e.m_start, ib->m_start);
                ASSERT_EQ(e.m_end, ib->m_end);
                ++ib;
            }
        }
    }
}

struct OffsetCase {
    int mode;
    PP::tPoint min, max;
    XyzVector offset;
};

TEST(Extents, OffsetModesAndScale)
{
    // Mode 0 leaves the origin alone, mode 1 moves the lowest corner to zero, so (5,10,-3) gives
    // (-5,-10,3), and mode 2 moves the middle of the box there, so a 100 by 50 box gives
    // (-50,-25).
    const OffsetCase cases[] = {
        {0, {5, 10, -3}, {20, 30, 0}, {0, 0, 0}},
        {1, {5, 10, -3}, {20, 30, 0}, {-5, -10, 3}},
        {2, {0, 0, 0}, {100, 50, 0}, {-50, -25, 0}},
    };
    for (const OffsetCase& c : cases) {
        PP pp;
        const int l = pp.GetLayerIndex("L");
        pp.UpdateLayerExtents(l, c.min);
        pp.UpdateLayerExtents(l, c.max);
        pp.m_settings.m_offsetMode = c.mode;
        pp.m_settings.m_scale = 2;
        pp.CalcExtents();
        EXPECT_DOUBLE_EQ(pp.m_zeroOffset.x, c.offset.x) << c.mode;
        EXPECT_DOUBLE_EQ(pp.m_zeroOffset.y, c.offset.y) << c.mode;
        EXPECT_DOUBLE_EQ(pp.m_zeroOffset.z, c.offset.z) << c.mode;
        // Only the scaled fields carry the factor 2, the offset does not: the first case is 15
        // wide and gives 30.
        EXPECT_DOUBLE_EQ(pp.m_extents.scaledSize.x, 2 * (c.max.x - c.min.x));
        EXPECT_DOUBLE_EQ(pp.m_extents.scaledMin.y, 2 * c.min.y);
        EXPECT_EQ(pp.m_hasDepth, c.max.z > c.min.z);
    }
}

TEST(Extents, DisabledLayersDoNotCountAndUnknownModeKeepsTheOffset)
{
    PP pp;
    OptLine(pp, 0, 0, 10, 10, "A");
    OptLine(pp, -50, -50, 100, 100, "B");
    pp.GCaddPoint(DL_PointData(1, 1, 0), "B", 0);
    // With B off, neither its box of -50 to 100 nor its drill point may show in the results.
    pp.m_layers[1].m_params.m_enabled = false;
    pp.m_settings.m_offsetMode = 1;
    pp.CalcExtents();
    EXPECT_DOUBLE_EQ(pp.m_extents.max.x, 10);
    EXPECT_DOUBLE_EQ(pp.m_extents.min.x, 0);
    EXPECT_FALSE(pp.m_hasPoints);
    // The call above left an offset of 0, so a 7 that survives the next call shows that an unknown
    // mode writes nothing.
    pp.m_zeroOffset = XyzVector(7, 7, 7);
    pp.m_settings.m_offsetMode = 9;
    pp.CalcExtents();
    EXPECT_DOUBLE_EQ(pp.m_zeroOffset.x, 7);

    PP none;
    none.CalcExtents();
    // With no layers the minimum keeps its start value, so it must not be taken for a coordinate.
    EXPECT_EQ(none.m_extents.min.x, DBL_MAX);
    EXPECT_FALSE(none.m_hasDepth);
}

} // namespace
