/*
 * Feeds lines and one arc to the segment planner and checks which calls reach its sink, in which
 * order and with which velocities. The planner holds the newest segment back until the next one
 * arrives or DoLastMove ends the path, because the corner between them decides whether the end is
 * run through, slowed or stopped. The recording sink therefore shows the segments already
 * released, and GetPending shows the one still waiting.
 */
#include "realmachine/SegmentPlanner.h"

#include "foundation/Error_t.h"
#include "realmachine/NineAxisMachine.h"
#include "realmachine/SegmentSink.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// What value holds depends on kind: the segment's velocity for S, the new velocity for V, the
// largest velocity for N, and 0 for P, whose segment is empty too.
struct Event {
    char kind; // 'S' segment, 'P' push, 'V' velocity, 'N' new polyline
    PlanSegment segment;
    double value;
};

class RecordingSink : public SegmentSink {
public:
    void EmitSegment(const PlanSegment& segment) override { events.push_back({'S', segment, segment.vel}); }
    void PushChangeQueue() override { events.push_back({'P', {}, 0.0}); }
    void ChangeVelocity(double velocity) override { events.push_back({'V', {}, velocity}); }
    void StartNewPolyLine(double, double vmax, double filterTime, bool filterChanged) override
    {
        events.push_back({'N', {}, vmax});
        lastFilterTime = filterTime;
        lastFilterChanged = filterChanged;
    }
    // Gives the call order as text, so SSPS means two segments, a push, then one more segment.
    std::string Kinds() const
    {
        std::string s;
        for (const Event& e : events)
            s += e.kind;
        return s;
    }
    std::vector<Event> events;
    double lastFilterTime = -1.0;
    bool lastFilterChanged = false;
};

// Leaves start unset; the planner fills it from its plan position, which Path sets before the
// first line.
PlanSegment PlannerLine(const AxisVector& from, const AxisVector& to, double vel)
{
    PlanSegment s;
    s.end = to;
    s.delta = to - from;
    s.len = s.delta.Length();
    s.vel = vel;
    return s;
}

class Planner : public NineAxisMachine {
protected:
    SegmentPlanner::Settings Settings(bool blending) const
    {
        SegmentPlanner::Settings s;
        // Copied at each call, so a test must change m_limits before it plans.
        s.corner = m_limits;
        s.corner.blending = blending;
        s.acc = 500.0;
        s.blendTime = 0.1;
        return s;
    }
    // Ends what was planned, then plans lines through the points at vel and
    // keeps what follows the polyline start.
    void Path(const std::vector<AxisVector>& points, double vel, bool blending)
    {
        // Flushes the segment left by an earlier path; its events are then dropped so only the new
        // path is recorded.
        m_planner.DoLastMove(true);
        m_sink.events.clear();
        m_planner.SetPlanPos(points.front());
        // The last line stays pending for the test to inspect. At least two points are needed, or
        // the erase below would act on an empty vector.
        for (size_t i = 1; i < points.size(); ++i)
            m_planner.AddSegment(PlannerLine(points[i - 1], points[i], vel), Settings(blending));
        m_sink.events.erase(m_sink.events.begin()); // the polyline start
    }

    CornerLimits m_limits = Limits(false);
    RecordingSink m_sink;
    SegmentPlanner m_planner{m_sink};
};

TEST_F(Planner, FeedOfZeroOrBelowIsRefusedBeforePlanning)
{
    // NaN fails each ordered comparison, so a plain test for vel <= 0 would let it through.
    for (double vel : {0.0, -5.0, std::nan("")}) {
        try {
            m_planner.AddSegment(PlannerLine(AxisVector(), Move({{0, 10.0}}), vel), Settings(true));
            ADD_FAILURE() << "no error for feed " << vel;
        } catch (const Error_t& e) {
            EXPECT_EQ(e.GetCode(), -1041);
        }
    }
    EXPECT_TRUE(m_sink.events.empty());
    EXPECT_FALSE(m_planner.HasPending());
}

TEST_F(Planner, FirstSegmentStartsAPolylineAtTheLargestVelocity)
{
    // The line only opens the polyline and waits as pending; its feed of 500 is cut to 100.
    m_planner.AddSegment(PlannerLine(AxisVector(), Move({{0, 10.0}}), 500.0), Settings(true));
    EXPECT_EQ(m_sink.Kinds(), "N");
    EXPECT_EQ(m_sink.events[0].value, 100.0);
    EXPECT_EQ(m_sink.lastFilterTime, 0.1);
    EXPECT_TRUE(m_sink.lastFilterChanged);
    ASSERT_TRUE(m_planner.HasPending());
    EXPECT_EQ(m_planner.GetPending().vel, 100.0);

    m_planner.DoLastMove(true);
    m_planner.AddSegment(PlannerLine(Move({{0, 10.0}}), Move({{0, 20.0}}), 50.0), Settings(true));
    EXPECT_FALSE(m_sink.lastFilterChanged); // same blend time: no new acceleration command
    m_planner.DoLastMove(true);
    // Without blending the filter time falls from 0.1 to 0, which counts as a change.
    m_planner.AddSegment(PlannerLine(Move({{0, 20.0}}), Move({{0, 30.0}}), 50.0), Settings(false));
    EXPECT_EQ(m_sink.lastFilterTime, 0.0);
    EXPECT_TRUE(m_sink.lastFilterChanged);
}

TEST_F(Planner, ExactStopCorners)
{
    const AxisVector o, x10 = Move({{0, 10.0}}), x20 = Move({{0, 20.0}}), xy = Move({{0, 10.0}, {1, 10.0}});
    // Collinear: no jump on any axis, the lines run through.
    Path({o, x10, x20}, 50.0, false);
    EXPECT_EQ(m_sink.Kinds(), "SP");
    EXPECT_EQ(m_sink.events[0].value, 50.0);
    EXPECT_EQ(m_planner.GetPending().start, x10);

    // 90 degrees with a jump limit of 5 below the feed: a full stop.
    Path({o, x10, xy}, 50.0, false);
    EXPECT_EQ(m_sink.Kinds(), "SPV");
    EXPECT_EQ(m_sink.events[2].value, 0.0);
    EXPECT_EQ(m_sink.events[0].segment.end, x10);
    EXPECT_EQ(m_sink.events[0].value, 50.0);
}

TEST_F(Planner, BlendingCornerBeyondTheBendAngleStops)
{
    const AxisVector o, x10 = Move({{0, 10.0}});
    // The path turns from +X to the direction (-5, 1), a bend of about 169 degrees.
    Path({o, x10, Move({{0, 5.0}, {1, 1.0}})}, 50.0, true);
    EXPECT_EQ(m_sink.Kinds(), "SPV");
}

TEST_F(Planner, BlendingCornerCutsSlowTailAndHeadAtHalfTheFilterLength)
{
    m_limits.maxBendAngle = 95.0;
    const AxisVector o, x20 = Move({{0, 20.0}}), xy = Move({{0, 20.0}, {1, 20.0}});
    Path({o, x20, xy}, 50.0, true);
    // e = v T = 5: the pending line keeps 17.5 at 50, the last 2.5 and the
    // first 2.5 of the next line run at the corner velocity.
    ASSERT_EQ(m_sink.Kinds(), "SSPS");
    const double vCorner = m_sink.events[1].value;
    EXPECT_GT(vCorner, 0.0);
    EXPECT_LT(vCorner, 50.0);
    EXPECT_EQ(m_sink.events[0].value, 50.0);
    EXPECT_NEAR(m_sink.events[0].segment.end[0], 17.5, 1e-12);
    EXPECT_NEAR(m_sink.events[1].segment.start[0], 17.5, 1e-12);
    EXPECT_EQ(m_sink.events[1].segment.end, x20);
    EXPECT_NEAR(m_sink.events[1].segment.len, 2.5, 1e-12);
    // The push sits at the corner, and tail and head share one velocity so that the speed does not
    // jump there.
    EXPECT_EQ(m_sink.events[3].value, vCorner);
    EXPECT_NEAR(m_sink.events[3].segment.end[1], 2.5, 1e-12);
    const PlanSegment& rest = m_planner.GetPending();
    EXPECT_EQ(rest.vel, 50.0);
    EXPECT_NEAR(rest.start[1], 2.5, 1e-12);
    EXPECT_EQ(rest.end, xy);
    EXPECT_NEAR(rest.len, 17.5, 1e-12);
}

TEST_F(Planner, ShortSegmentsAroundACornerAreSlowedAsAWhole)
{
    m_limits.maxBendAngle = 95.0;
    const AxisVector o, x3 = Move({{0, 3.0}}), xy = Move({{0, 3.0}, {1, 3.0}});
    // Nothing is cut off here: both lines run at the reduced corner velocity over their full 3
    // units.
    Path({o, x3, xy}, 50.0, true); // both shorter than e = 5
    ASSERT_EQ(m_sink.Kinds(), "SP");
    EXPECT_EQ(m_sink.events[0].segment.end, x3);
    EXPECT_LT(m_sink.events[0].value, 50.0);
    EXPECT_EQ(m_planner.GetPending().vel, m_sink.events[0].value);
    EXPECT_EQ(m_planner.GetPending().start, x3);
}

TEST_F(Planner, DrumRotaryMoveBlendsIntoItsTangent)
{
    m_limits.maxBendAngle = 90.0;
    m_limits.drumAxis = 0;
    const AxisVector top = Move({{2, 10.0}});
    const AxisVector turned = Move({{2, 10.0}, {3, 10.0}});
    // Turning A moves the point above the drum towards -Y: carrying on in -Y is straight.
    Path({top, turned, turned + Move({{1, -5.0}})}, 20.0, true);
    EXPECT_EQ(m_sink.Kinds(), "SP");
    // Towards +Y the path doubles back on that tangent, so the corner stops.
    Path({top, turned, turned + Move({{1, 5.0}})}, 20.0, true);
    EXPECT_EQ(m_sink.Kinds(), "SPV");
}

// Moves of only rotary or UVW axes have no XYZ length, where a direction or speed ratio could
// become 0 / 0; the velocities must stay finite.
TEST_F(Planner, PureRotaryAndUvwCornersGetAFiniteVelocity)
{
    m_limits.maxBendAngle = 95.0;
    const struct {
        const char* name;
        AxisVector a, b;
    } cases[] = {
        {"C straight on", Move({{5, 10.0}}), Move({{5, 20.0}})},
        {"U then V", Move({{6, 10.0}}), Move({{6, 10.0}, {7, 10.0}})},
        {"W then X", Move({{8, 10.0}}), Move({{8, 10.0}, {0, 10.0}})},
    };
    for (const auto& c : cases) {
        Path({AxisVector(), c.a, c.b}, 50.0, true);
        ASSERT_FALSE(m_sink.events.empty()) << c.name;
        for (const Event& e : m_sink.events)
            EXPECT_TRUE(std::isfinite(e.value)) << c.name;
        EXPECT_TRUE(std::isfinite(m_planner.GetPending().vel)) << c.name;
    }
}

// A quarter circle of radius 10 from (10, 0) to (0, 10) is 15.708 long. Cutting 2.5 off its end
// takes 2.5 / 10 = 0.25 rad, so the parts meet at 1.5708 - 0.25 = 1.3208 rad.
TEST_F(Planner, ArcTailIsCutOnTheCircle)
{
    m_limits.maxBendAngle = 95.0;
    const double r = 10.0;
    PlanSegment arc;
    arc.isArc = true;
    arc.end = Move({{1, r}});
    arc.delta = arc.end - Move({{0, r}});
    arc.startDir = Move({{1, 1.0}});
    arc.endDir = Move({{0, -1.0}});
    arc.radius = r;
    arc.startAngle = 0.0;
    arc.endAngle = M_PI / 2;
    arc.len = r * M_PI / 2;
    arc.vel = 50.0;
    m_planner.SetPlanPos(Move({{0, r}}));
    m_planner.AddSegment(arc, Settings(true));
    m_planner.AddSegment(PlannerLine(arc.end, Move({{1, 30.0}}), 50.0), Settings(true)); // a 90 degree corner
    ASSERT_GE(m_sink.events.size(), 3u);
    // Index 0 is the polyline start, since this test does not go through Path.
    const PlanSegment& front = m_sink.events[1].segment;
    const PlanSegment& tail = m_sink.events[2].segment;
    const double cut = M_PI / 2 * (arc.len - 2.5) / arc.len;
    EXPECT_NEAR(front.endAngle, cut, 1e-12);
    // The cut point has to lie on the circle, not on the chord.
    EXPECT_NEAR(std::hypot(front.end[0], front.end[1]), r, 1e-9);
    EXPECT_NEAR(std::atan2(front.end[1], front.end[0]), cut, 1e-9);
    EXPECT_NEAR(tail.startAngle, cut, 1e-12);
    EXPECT_NEAR(tail.endAngle, M_PI / 2, 1e-12);
    EXPECT_EQ(tail.start, front.end);
    EXPECT_EQ(tail.end, arc.end);
}

} // namespace
