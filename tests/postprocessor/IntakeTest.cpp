#include "postprocessor/PostProcessor.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace {

using PP = PostProcessor;

void IntakeLine(PP& pp, double x1, double y1, double x2, double y2, const std::string& layer = "L")
{
    pp.GCaddLine(DL_LineData(x1, y1, 0, x2, y2, 0), layer);
}

void Polyline(PP& pp, const std::vector<std::array<double, 3>>& vertices, bool closed, const std::string& layer = "L")
{
    pp.GCaddPolyline(DL_PolylineData(static_cast<int>(vertices.size()), 0, 0, closed ? 1 : 0), layer, closed, 7);
    for (const auto& v : vertices)
        pp.GCaddVertex(DL_VertexData(v[0], v[1], 0, v[2]));
    pp.GCendSequence();
}

const PP::tSegmentList& Segs(const PP& pp, int layer = 0)
{
    return pp.m_layers.at(layer).m_segments;
}

struct JoinCase {
    const char* name;
    double x1, y1, x2, y2; // second line
    int segments;          // after both lines
    bool atFront;          // the second line stands first in segment 0
    double firstX;         // start x of segment 0
    double lastX;          // end x of segment 0
};

class JoinTable : public ::testing::TestWithParam<JoinCase> {};

// The first line always runs (0,0)->(10,0).
TEST_P(JoinTable, SecondLineJoinsOrStartsASegment)
{
    const JoinCase& c = GetParam();
    PP pp;
    IntakeLine(pp, 0, 0, 10, 0);
    IntakeLine(pp, c.x1, c.y1, c.x2, c.y2);
    ASSERT_EQ(Segs(pp).size(), static_cast<std::size_t>(c.segments));
    const auto& el = Segs(pp)[0].m_elements;
    if (c.segments == 1) {
        ASSERT_EQ(el.size(), 2u);
        EXPECT_DOUBLE_EQ(el.front().m_start.x, c.firstX);
        EXPECT_DOUBLE_EQ(el.back().m_end.x, c.lastX);
        // Each element continues where the one before it ended.
        EXPECT_TRUE(pp.PointsEqual(el.front().m_end, el.back().m_start));
        EXPECT_EQ(c.atFront, el.front().m_start.x != 0);
    } else {
        EXPECT_EQ(el.size(), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, JoinTable,
                         ::testing::Values(JoinCase{"within_tolerance", 10.005, 0, 20, 0, 1, false, 0, 20},
                                           JoinCase{"beyond_tolerance", 10.02, 0, 20, 0, 2, false, 0, 10},
                                           JoinCase{"exactly_tolerance", 10.01, 0, 20, 0, 1, false, 0, 20},
                                           JoinCase{"end_meets_begin", -10, 0, 0, 0, 1, true, -10, 10},
                                           JoinCase{"start_meets_begin_reversed", 0, 0, -10, 0, 1, true, -10, 10},
                                           JoinCase{"start_meets_end", 10, 0, 20, 0, 1, false, 0, 20},
                                           JoinCase{"end_meets_end_reversed", 20, 0, 10, 0, 1, false, 0, 20}),
                         [](const auto& c) { return std::string(c.param.name); });

TEST(Intake, FirstSegmentInIndexOrderWinsAndTestOrderDecides)
{
    PP pp;
    IntakeLine(pp, 0, 0, 0, 10);   // segment 0 begins at (0,0)
    IntakeLine(pp, 0, 0.5, 5, 5);  // unrelated: segment 1
    IntakeLine(pp, 0, 0, -10, -1); // begins at (0,0) too: reversed onto segment 0
    ASSERT_EQ(Segs(pp).size(), 2u);
    EXPECT_EQ(Segs(pp)[0].m_elements.size(), 2u);

    // A line whose end meets a begin and whose start meets the same
    // segment's end goes to the front (the first test).
    PP loop;
    IntakeLine(loop, 0, 0, 10, 0);
    IntakeLine(loop, 10, 0, 0, 0);
    ASSERT_EQ(Segs(loop).size(), 1u);
    EXPECT_DOUBLE_EQ(Segs(loop)[0].m_elements.front().m_start.x, 10);

    // Two open segments whose begins coincide with the new line's end: the
    // lower index takes it.
    PP three;
    IntakeLine(three, 0, 0, 10, 0);
    IntakeLine(three, 50, 0, 60, 0);
    PP::tElement moved = three.m_layers[0].m_segments[1].m_elements.front();
    moved.m_start = PP::tPoint(0, 0, 0);
    three.m_layers[0].m_segments[1].m_elements.SetFront(moved);
    three.InvalidateChainIndex();
    IntakeLine(three, -5, 0, 0, 0);
    EXPECT_EQ(Segs(three)[0].m_elements.size(), 2u);
    EXPECT_EQ(Segs(three)[1].m_elements.size(), 1u);
}

TEST(Intake, ArcReversalSwapsEndsAnglesAndDirection)
{
    PP pp;
    IntakeLine(pp, 10, 0, 20, 0);
    // Quarter arc around the origin from (10,0) to (0,10): its start meets
    // the segment's begin, so it is reversed and put in front.
    pp.GCaddArc(DL_ArcData(0, 0, 0, 10, 0, 90), "L", false);
    ASSERT_EQ(Segs(pp).size(), 1u);
    const PP::tElement& arc = Segs(pp)[0].m_elements.front();
    EXPECT_EQ(arc.m_kind, PP::ELEM_ARC);
    EXPECT_TRUE(arc.m_clockwise);
    EXPECT_DOUBLE_EQ(arc.m_startAngle, 90);
    EXPECT_DOUBLE_EQ(arc.m_endAngle, 0);
    EXPECT_NEAR(arc.m_start.x, 0, 1e-12);
    EXPECT_NEAR(arc.m_start.y, 10, 1e-12);
    EXPECT_NEAR(arc.m_end.x, 10, 1e-12);
    EXPECT_DOUBLE_EQ(arc.m_sweep, 90);

    // The arc's end meets a begin: front, unreversed.
    PP fwd;
    IntakeLine(fwd, 0, 10, 0, 20);
    fwd.GCaddArc(DL_ArcData(0, 0, 0, 10, 0, 90), "L", false);
    EXPECT_FALSE(Segs(fwd)[0].m_elements.front().m_clockwise);
}

TEST(Intake, ArcSweepWrapsToAFullTurnAtMost)
{
    struct {
        double a1, a2, sweep;
    } cases[] = {{350, 10, 20}, {0, 90, 90}, {45, 45, 360}, {90, 0, 270}};
    for (const auto& c : cases) {
        PP pp;
        pp.GCaddArc(DL_ArcData(0, 0, 0, 5, c.a1, c.a2), "L", false);
        EXPECT_DOUBLE_EQ(Segs(pp)[0].m_elements.front().m_sweep, c.sweep) << c.a1 << " " << c.a2;
    }
}

TEST(Intake, BulgeGivesArcPieces)
{
    for (double bulge : {1.0, -1.0}) {
        PP pp;
        Polyline(pp, {{0, 0, bulge}, {10, 0, 0}}, false);
        ASSERT_EQ(Segs(pp).size(), 1u);
        const PP::tElement& e = Segs(pp)[0].m_elements.front();
        EXPECT_EQ(e.m_kind, PP::ELEM_POLYARC);
        EXPECT_NEAR(e.m_centre.x, 5, 1e-12);
        EXPECT_NEAR(e.m_centre.y, 0, 1e-12);
        EXPECT_NEAR(e.m_radius, 5, 1e-12);
        EXPECT_NEAR(e.m_sweep, bulge * 180, 1e-9);
        EXPECT_EQ(e.m_clockwise, bulge < 0);
    }
    // A quarter bulge: the centre lies left of the chord for a positive bulge.
    PP q;
    Polyline(q, {{0, 0, std::tan(M_PI / 8)}, {10, 0, 0}}, false);
    const PP::tElement& e = Segs(q)[0].m_elements.front();
    EXPECT_NEAR(e.m_centre.x, 5, 1e-9);
    EXPECT_NEAR(e.m_centre.y, 5, 1e-9);
    EXPECT_NEAR(e.m_radius, std::sqrt(50.0), 1e-9);
}

TEST(Intake, AttachedBulgedPiecesStayArcs)
{
    // Four ways to attach a bulged polyline to the line (0,0)->(10,0).
    struct Case {
        std::vector<std::array<double, 3>> v;
        bool front;
        bool clockwise; // of the attached arc as it runs in the segment
    };
    const Case cases[] = {
        {{{10, 0, 1}, {20, 0, 0}}, false, false}, // start meets end
        {{{20, 0, 1}, {10, 0, 0}}, false, true},  // end meets end: reversed
        {{{-10, 0, 1}, {0, 0, 0}}, true, false},  // end meets begin
        {{{0, 0, 1}, {-10, 0, 0}}, true, true},   // start meets begin: reversed
    };
    for (const Case& c : cases) {
        PP pp;
        IntakeLine(pp, 0, 0, 10, 0);
        Polyline(pp, c.v, false);
        ASSERT_EQ(Segs(pp).size(), 1u);
        const auto& el = Segs(pp)[0].m_elements;
        ASSERT_EQ(el.size(), 2u);
        const PP::tElement& arc = c.front ? el.front() : el.back();
        EXPECT_EQ(arc.m_kind, PP::ELEM_POLYARC);
        EXPECT_EQ(arc.m_clockwise, c.clockwise);
        EXPECT_EQ(arc.m_sweep < 0, c.clockwise);
        EXPECT_NEAR(std::fabs(arc.m_centre.x), c.front ? 5 : 15, 1e-9);
        // The path stays continuous.
        EXPECT_TRUE(pp.PointsEqual(el.front().m_end, el.back().m_start));
        EXPECT_NEAR(arc.m_radius, 5, 1e-9);
    }
}

TEST(Intake, ClosedPolylineGetsItsClosingPiece)
{
    PP pp;
    Polyline(pp, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}, true);
    ASSERT_EQ(Segs(pp).size(), 1u);
    const auto& seg = Segs(pp)[0];
    EXPECT_TRUE(seg.m_closed);
    ASSERT_EQ(seg.m_elements.size(), 3u);
    EXPECT_EQ(seg.m_elements.back().m_start, PP::tPoint(10, 10, 0));
    EXPECT_EQ(seg.m_elements.back().m_end, PP::tPoint(0, 0, 0));
    // A closed polyline is never joined.
    IntakeLine(pp, 0, 0, -5, 0);
    EXPECT_EQ(Segs(pp).size(), 2u);
}

TEST(Intake, OneVertexPolylineIsADrillPoint)
{
    PP pp;
    Polyline(pp, {{3, 4, 0}}, false);
    EXPECT_TRUE(Segs(pp).empty());
    ASSERT_EQ(pp.m_layers[0].m_points.size(), 1u);
    EXPECT_DOUBLE_EQ(pp.m_layers[0].m_points[0].x, 3);
    EXPECT_EQ(pp.m_layers[0].m_points[0].colour, 7);
    // A vertex with no polyline open is ignored.
    pp.GCaddVertex(DL_VertexData(1, 1, 0, 0));
    pp.GCendSequence();
    EXPECT_EQ(pp.m_layers[0].m_points.size(), 1u);
}

TEST(Intake, ThreeDLayersJoinOnlyOnEquality)
{
    PP pp;
    pp.m_layers.resize(0);
    const int l = pp.GetLayerIndex("3D");
    pp.m_layers[l].m_params.m_3d = true;
    pp.GCaddLine(DL_LineData(0, 0, 1, 10, 0, 2), "3D");
    pp.GCaddLine(DL_LineData(10, 0, 2, 20, 0, 3), "3D");     // exact: joins
    pp.GCaddLine(DL_LineData(20.005, 0, 3, 30, 0, 4), "3D"); // within tolerance only: new
    pp.GCaddLine(DL_LineData(40, 0, 0, 30, 0, 4), "3D");     // would need reversal: new
    ASSERT_EQ(Segs(pp, l).size(), 3u);
    EXPECT_EQ(Segs(pp, l)[0].m_elements.size(), 2u);
    EXPECT_DOUBLE_EQ(Segs(pp, l)[1].m_elements.front().m_start.z, 3);
    EXPECT_DOUBLE_EQ(Segs(pp, l)[1].m_elements.front().m_end.z, 4);
}

TEST(Intake, CirclesNeverJoinAndMarkTheirTop)
{
    PP pp;
    pp.GCaddCircle(DL_CircleData(10, 10, 0, 5), "L");
    IntakeLine(pp, 10, 15, 20, 15);
    ASSERT_EQ(Segs(pp).size(), 2u);
    EXPECT_TRUE(Segs(pp)[0].m_closed);
    const auto& ext = pp.m_layers[0].m_extents;
    EXPECT_DOUBLE_EQ(ext.min.x, 5);
    EXPECT_DOUBLE_EQ(ext.max.x, 20);
    EXPECT_DOUBLE_EQ(ext.min.y, 5);
}

TEST(Intake, TangentialModeCutsDecimalsOnDoubles)
{
    PP pp;
    pp.SetTangentialMode(true);
    EXPECT_DOUBLE_EQ(pp.CutDecimals(2.3456), 2.34);
    EXPECT_DOUBLE_EQ(pp.CutDecimals(-2.3456), -2.34);
    EXPECT_DOUBLE_EQ(pp.CutDecimals(0.009), 0);
    // Beyond the 32-bit range of a hundredfold value.
    EXPECT_DOUBLE_EQ(pp.CutDecimals(30000000.129), 30000000.12);
    pp.SetTangentialMode(false);
    EXPECT_DOUBLE_EQ(pp.CutDecimals(2.3456), 2.3456);
}

TEST(Intake, ClearDropsGeometryAndTheOpenPolyline)
{
    PP pp;
    pp.m_settings.m_progStart = "G0 X0";
    IntakeLine(pp, 0, 0, 1, 0);
    pp.GCaddPolyline(DL_PolylineData(2, 0, 0, 0), "L", false, 0);
    pp.GCaddVertex(DL_VertexData(0, 0, 0, 0));
    pp.PPClear();
    EXPECT_TRUE(pp.IsEmpty());
    EXPECT_FALSE(pp.m_polyline.IsStarted());
    EXPECT_EQ(pp.m_settings.m_progStart, "G0 X0");
    EXPECT_EQ(pp.m_settings.m_tolerance, 0.01);
    EXPECT_TRUE(pp.m_smartWopOption);
    // No vertex of the old polyline reaches a new layer.
    pp.GCaddVertex(DL_VertexData(5, 5, 0, 0));
    pp.CloseOpenPolyline();
    EXPECT_TRUE(pp.IsEmpty());
}

} // namespace

namespace {

TEST(Intake, SegmentEditorChangesReachTheChaining)
{
    PostProcessor pp;
    pp.GCaddLine(DL_LineData(0, 0, 0, 10, 0, 0), "L");
    pp.GCaddLine(DL_LineData(10, 0, 0, 20, 0, 0), "L");
    PostProcessor* edited = nullptr;
    pp.BindSegmentDialog([&](void*, PostProcessor& p) {
        edited = &p;
        // The operator deletes the last piece: the segment now ends at (10,0).
        p.m_layers[0].m_segments[0].m_elements.pop_back();
    });
    EXPECT_TRUE(pp.ShowSegmentDialog(nullptr, pp));
    EXPECT_EQ(edited, &pp);
    pp.GCaddLine(DL_LineData(10, 0, 0, 15, 0, 0), "L");
    ASSERT_EQ(pp.m_layers[0].m_segments.size(), 1u);
    EXPECT_EQ(pp.m_layers[0].m_segments[0].m_elements.back().m_end, PostProcessor::tPoint(15, 0, 0));
}

} // namespace
