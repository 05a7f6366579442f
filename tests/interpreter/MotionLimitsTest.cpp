#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <functional>

#include "GeometryFixture.h"
#include "coordinates/Transformation.h"
#include "interpreter/MotionLimits.h"
#include "parameters/MachineKinds.h"
#include "parameters/SettingsPin.h"
#include "parameters/SettingsStore.h"

namespace {

using MotionLimitsTest = GeometryFixture;

TEST_F(MotionLimitsTest, TargetLimitCodesReportTheFirstFailingTestAtTheToleranceBoundary)
{
    struct Case {
        AxisVector to;
        int code;
    };
    const double t = Tol;
    const Case cases[] = {
        {Axes(0 - t, 200 + t, -50 - t), 0}, // exactly on every boundary
        {Axes(100 + t, 0, 0), 0},           {Axes(-2 * t, 0, 0), 512 + 0},   {Axes(100 + 2 * t, 0, 0), 256 + 0},
        {Axes(50, 200.01, 0), 256 + 1},     {Axes(50, 10, -50.01), 512 + 2}, {Axes(50, 10, 0.01), 256 + 2},
        {Axes(-1, 300, 5), 512 + 0},                                      // X before Y before Z
        {Axes(50, -1, 5), 512 + 1},         {Axes(50, 10, -10, 9999), 0}, // only X, Y and Z of the target
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckSoftLimits(m_state, false, Axes(50, 50, -10), c.to, true), c.code)
            << c.to[0] << "," << c.to[1] << "," << c.to[2];
}

TEST_F(MotionLimitsTest, WithinSoftLimitsTestsAllNineAxes)
{
    EXPECT_TRUE(WithinSoftLimits(m_state, Axes(100 + Tol, 0 - Tol, 0, 360)));
    EXPECT_FALSE(WithinSoftLimits(m_state, Axes(50, 50, -10, 360.01)));
    AxisVector far = Axes(50, 50, -10);
    far[8] = 1000.01;
    EXPECT_FALSE(WithinSoftLimits(m_state, far));
}

TEST_F(MotionLimitsTest, StraightMovesAgainstTheKeepOutArea)
{
    SetKeepOut(XyzVector(80, 150, -20), XyzVector(100, 200, 0));
    struct Case {
        XyzVector from, to;
        bool hits;
    };
    const Case cases[] = {
        {{50, 170, -30}, {60, 190, -40}, false}, // beside the box
        {{50, 170, 5}, {90, 190, 5}, false},     // both above the top face
        {{90, 170, 5}, {90, 170, -10}, true},    // down through the top face
        {{50, 170, -10}, {99, 170, -10}, true},  // in through the X face, ends inside
        {{50, 170, -10}, {120, 170, -10}, true}, // straight through
        {{85, 100, -10}, {85, 160, -10}, true},  // in through the Y face
        {{79, 160, -10}, {79, 190, -10}, false}, // along the X face, outside by more than tol
    };
    for (const Case& c : cases)
        EXPECT_EQ(SegmentHitsKeepOutArea(c.from, c.to), c.hits)
            << c.from.x << "," << c.from.y << "," << c.from.z << " -> " << c.to.x << "," << c.to.y << "," << c.to.z;

    const AxisVector from = Axes(90, 170, 5), to = Axes(90, 170, -10);
    EXPECT_EQ(CheckSoftLimits(m_state, false, from, to, true), LimitKeepOut);
    EXPECT_EQ(CheckSoftLimits(m_state, false, from, to, false), 0);
    TheSettingsStore().EditGeneralSettings([&](GeneralSettings& s) { s.AtcHasKeepout = false; });
    EXPECT_EQ(CheckSoftLimits(m_state, false, from, to, true), 0);
    EXPECT_FALSE(SegmentHitsKeepOutArea(XyzVector(90, 170, 5), XyzVector(90, 170, -10)));
}

TEST_F(MotionLimitsTest, ArcBoxAgainstSoftLimitsAndKeepOut)
{
    // A full circle of radius 10 around (50, 50) in XY: box 40..60.
    const XyzVector s(60, 50, -5), c(50, 50, -5);
    EXPECT_EQ(CheckArcSoftLimits(m_state, s, c, s, false, 2, 10, 0, 0, 360), 0);
    // A clockwise half circle from (95,60) to (95,40) around (95,50) bulges out to X = 105.
    double r, sa, ea, sw, t1, t2, t3, t4;
    ArcAngles(95, 60, 95, 50, 95, 40, true, r, sa, ea, sw, t1, t2, t3, t4);
    EXPECT_EQ(CheckArcSoftLimits(m_state, XyzVector(95, 60, -5), XyzVector(95, 50, -5), XyzVector(95, 40, -5), true, 2,
                                 r, sa, ea, sw),
              256 + 0);
    ArcAngles(95, 60, 95, 50, 95, 40, false, r, sa, ea, sw, t1, t2, t3, t4);
    EXPECT_EQ(CheckArcSoftLimits(m_state, XyzVector(95, 60, -5), XyzVector(95, 50, -5), XyzVector(95, 40, -5), false, 2,
                                 r, sa, ea, sw),
              0);
    // A quarter from (60,50) to (50,60) counter-clockwise stays at X <= 60 and Y <= 60.
    SetKeepOut(XyzVector(60, 60, -20), XyzVector(70, 70, 0));
    EXPECT_EQ(CheckArcSoftLimits(m_state, s, c, XyzVector(50, 60, -5), false, 2, 10, 0, 90, 90), LimitKeepOut)
        << "touching boxes overlap";
    SetKeepOut(XyzVector(60.01, 60, -20), XyzVector(70, 70, 0));
    EXPECT_EQ(CheckArcSoftLimits(m_state, s, c, XyzVector(50, 60, -5), false, 2, 10, 0, 90, 90), 0);
}

TEST_F(MotionLimitsTest, ClipAtKeepOutAreaStopsAtTheEnteredFace)
{
    SetKeepOut(XyzVector(80, 150, -20), XyzVector(100, 200, 0));
    AxisVector to = Axes(90, 170, -10, 45);
    EXPECT_TRUE(ClipAtKeepOutArea(XyzVector(90, 170, 10), to));
    EXPECT_DOUBLE_EQ(to[0], 90);
    EXPECT_DOUBLE_EQ(to[1], 170);
    EXPECT_DOUBLE_EQ(to[2], 0);
    EXPECT_DOUBLE_EQ(to[3], 45) << "axes beyond Z are never changed";

    to = Axes(90, 170, -10);
    EXPECT_TRUE(ClipAtKeepOutArea(XyzVector(60, 170, -10), to));
    EXPECT_DOUBLE_EQ(to[0], 80);

    // A start inside by more than tol keeps the tool where it is.
    to = Axes(10, 10, -10);
    EXPECT_TRUE(ClipAtKeepOutArea(XyzVector(90, 170, -10), to));
    EXPECT_DOUBLE_EQ(to[0], 90);
    EXPECT_DOUBLE_EQ(to[1], 170);

    // A start on the border (within tol) is not inside: moving away is left alone.
    to = Axes(60, 170, -10);
    EXPECT_FALSE(ClipAtKeepOutArea(XyzVector(80 + Tol / 2, 170, -10), to));
    EXPECT_DOUBLE_EQ(to[0], 60);

    TheSettingsStore().EditGeneralSettings([&](GeneralSettings& s) { s.AtcHasKeepout = false; });
    to = Axes(90, 170, -10);
    EXPECT_FALSE(ClipAtKeepOutArea(XyzVector(90, 170, 10), to));
}

TEST_F(MotionLimitsTest, DistanceToSoftLimitsAlongADirection)
{
    double back = 1, fwd = 1;
    DistanceToSoftLimits(m_state, Axes(40, 50, -10), Axes(1, 0, 0), back, fwd);
    EXPECT_DOUBLE_EQ(fwd, 60);
    EXPECT_DOUBLE_EQ(back, -40);
    const double h = std::sqrt(0.5);
    DistanceToSoftLimits(m_state, Axes(40, 50, -10), Axes(h, h, 0), back, fwd);
    EXPECT_NEAR(fwd, 60 / h, 1e-9);
    EXPECT_NEAR(back, -40 / h, 1e-9);
    DistanceToSoftLimits(m_state, Axes(120, 50, -10), Axes(1, 0, 0), back, fwd);
    EXPECT_EQ(fwd, 0.0) << "already past the limit ahead";
    DistanceToSoftLimits(m_state, Axes(40, 50, -10), AxisVector(), back, fwd);
    EXPECT_EQ(fwd, 0.0);
    EXPECT_EQ(back, 0.0);
}

TEST_F(MotionLimitsTest, AxisCapacitiesAlongADirection)
{
    AxisVector tiny = Axes(Tol / 4, 0, 0);
    NormalizeDirection(tiny);
    EXPECT_EQ(tiny[0], 0.0);
    EXPECT_EQ(MaxAccelerationAlong(Axes(Tol / 4, 0, 0)), DBL_MAX);
    double v = 33;
    LimitVelocityByAxes(AxisVector(), v);
    EXPECT_EQ(v, 33);

    AxisVector d = Axes(3, 4, 0);
    NormalizeDirection(d);
    EXPECT_DOUBLE_EQ(d[0], 0.6);
    EXPECT_DOUBLE_EQ(d[1], 0.8);
    // X allows 100/0.6, Y 200/0.8: X is the narrower.
    EXPECT_DOUBLE_EQ(MaxAccelerationAlong(Axes(3, 4, 0)), 100 / 0.6);
    // 100 along (0.6, 0.8): X would run 60 (max 10) -> 16.67; Y then 13.3 (max 20) stays.
    v = 100;
    LimitVelocityByAxes(Axes(3, 4, 0), v);
    EXPECT_NEAR(v, 10 / 0.6, 1e-9);
    EXPECT_DOUBLE_EQ(MinWorkAccelXYZ(), 50);
    EXPECT_DOUBLE_EQ(MinStopAccelXYZ(), 100);
    TheSettingsStore().EditGeneralSettings([&](GeneralSettings& s) { s.TrajectTol = 0.1; });
    EXPECT_NEAR(ToleranceBlendTime(), std::sqrt(0.8 / 50), 1e-12);
}

// Limits of the fixture: X 10/100, Y 20/200, Z 5/50 (velocity/acceleration).
TEST_F(MotionLimitsTest, CircularVelocityLowersTheFeedByAxesHelixAndCentripetalAcceleration)
{
    struct Case {
        int normal;
        double plane, helix, radius, feed, expected;
    } cases[] = {
        {2, 10, 0, 1000, 8, 8},                         // within every limit: unchanged
        {2, 10, 0, 1000, 50, 10},                       // XY: X is the slower in-plane axis
        {2, 10, 0, 0.25, 50, 5},                        // centripetal sqrt(100 * 0.25)
        {0, 10, 0, 1000, 50, 5},                        // YZ plane: Z is the slower
        {2, 3, 4, 1000, 50, 5 * 5.0 / 4},               // helix: Z at 5 over a 4 of 5 climb
        {2, 12, 5, 1000, 50, 10 * 13.0 / 12},           // k = 13/12 lifts the in-plane limit
        {2, 4, 3, 0.16, 50, 5.0 / 4 * std::sqrt(16.0)}, // and the centripetal one
        {2, 0, 3, 1000, 50, 50},                        // no in-plane length: nothing to check
    };
    for (const Case& c : cases) {
        double feed = c.feed;
        CheckCircularVelocity(nullptr, c.normal, c.plane, c.helix, c.radius, feed);
        EXPECT_NEAR(feed, c.expected, 1e-9) << c.normal << " " << c.plane << " " << c.helix << " " << c.radius;
    }
    // The set centripetal acceleration replaces the axes' own.
    TheSettingsStore().EditGeneralSettings([&](GeneralSettings& s) {
        s.CvAccLimited = true;
        s.CvAcceler = 4;
    });
    double feed = 50;
    CheckCircularVelocity(nullptr, 2, 10, 0, 1, feed);
    EXPECT_NEAR(feed, 2, 1e-9);

    // Tilted, the plane's axes are mixed: the smallest XYZ velocity (Z, 5) counts.
    Transformation tilted;
    ASSERT_TRUE(tilted.SetRotation(0, 30, XyzVector()));
    ASSERT_TRUE(tilted.IsTilted());
    feed = 50;
    CheckCircularVelocity(&tilted, 2, 10, 0, 1000, feed);
    EXPECT_NEAR(feed, 5, 1e-9);
    feed = 50;
    CheckCircularVelocity(&tilted, 2, 10, 0, 0.25, feed);
    EXPECT_NEAR(feed, 1, 1e-9);
}

TEST_F(MotionLimitsTest, FoamCutterNormalisesOverTheWireEndThatMovesFarther)
{
    const int names[AxisMapping::NumSlots] = {1, 2, 7, 8, 0, 0, 0, 0, 0}; // X Y U V
    TheSettingsStore().EditAxisMapping(
        [&](AxisMapping& m) { m.Assign(names, MachineKinds::FoamCutter, *TheAxisParameters()); });
    TheSettingsStore().EditGeneralSettings([&](GeneralSettings& s) { s.MachineType = MachineKinds::FoamCutter; });
    const int u = TheAxisMapping()->GetChannelOfLetter('U');
    const int w = TheAxisMapping()->GetChannelOfLetter('V');
    ASSERT_GE(u, 0);
    ASSERT_GE(w, 0);
    AxisVector d;
    d[0] = 3;
    d[u] = 3;
    d[w] = 4;
    NormalizeDirection(d); // UV is longer: length 5 over U and V
    EXPECT_DOUBLE_EQ(d[u], 0.6);
    EXPECT_DOUBLE_EQ(d[0], 0.6);
    AxisVector e;
    e[0] = 3;
    e[1] = 4;
    e[u] = 3;
    e[w] = 4;
    NormalizeDirection(e); // equal: X and Y count
    EXPECT_DOUBLE_EQ(e[0], 0.6);
    EXPECT_DOUBLE_EQ(e[w], 0.8);
}

TEST_F(MotionLimitsTest, ArcCentreFromSignedRadius)
{
    struct Case {
        double ex, ey, r;
        bool cw, ok;
        double cx, cy;
    };
    // From (0,0); a positive radius takes the short way, a negative one the long way.
    const Case cases[] = {
        {10, 0, 5, false, true, 5, 0},          // half circle: centre at the chord midpoint
        {10, 0, 5 + Tol / 2, true, true, 5, 0}, // within tol of a half circle
        {10, 0, 4.9, false, false, 0, 0},       // chord longer than the diameter
        {0, 0, 5, false, false, 0, 0},          // start equals end
        {10, 0, 0, false, false, 0, 0},         {10, 10, 10, true, true, 10, 0}, // quarter, clockwise, short way
        {10, 10, 10, false, true, 0, 10}, // quarter, counter-clockwise, short way
        {10, 10, -10, true, true, 0, 10}, // clockwise the long way
    };
    for (const Case& c : cases) {
        double cx = -99, cy = -99;
        EXPECT_EQ(ArcCenterFromRadius(0, 0, c.ex, c.ey, c.r, c.cw, cx, cy), c.ok) << c.ex << "," << c.ey << " r" << c.r;
        if (c.ok) {
            EXPECT_NEAR(cx, c.cx, 1e-9);
            EXPECT_NEAR(cy, c.cy, 1e-9);
        }
    }
}

TEST_F(MotionLimitsTest, RadiusCheckMovesTheCentreOntoTheBisector)
{
    TheSettingsStore().EditGeneralSettings([&](GeneralSettings& s) { s.CenterTolerance = 0.01; });
    double cx = 5.001, cy = 3;
    EXPECT_TRUE(CheckRadiusOk(0, 0, cx, cy, 10, 0));
    EXPECT_NEAR(cx, 5, 1e-12);
    EXPECT_NEAR(cy, 3, 1e-12);
    cx = 6, cy = 3;
    EXPECT_FALSE(CheckRadiusOk(0, 0, cx, cy, 10, 0));
    cx = 7, cy = 8;
    EXPECT_TRUE(CheckRadiusOk(1, 1, cx, cy, 1, 1)) << "full circle";
    EXPECT_EQ(cx, 7);
    EXPECT_EQ(cy, 8);
}

// The shift onto the bisector grows as radius mismatch x radius / chord: on a
// short chord it would throw the centre far off, so it stays where programmed.
TEST_F(MotionLimitsTest, RadiusCheckMovesTheCentreByAtMostTheCenterTolerance)
{
    TheSettingsStore().EditGeneralSettings([&](GeneralSettings& s) { s.CenterTolerance = 0.01; });
    struct Case {
        const char* what;
        double sx, sy, cx, cy, ex, ey;
        bool ok;
        double wantCx, wantCy;
    };
    const Case cases[] = {
        {"end a rounding error off the start", 10.299999999999999, 0, 0.3, 0, 10.3, 0, true, 0.3, 0},
        {"end 50 nm off the start", 10, 0, 0, 0, 10.00005, 0, true, 0, 0},
        {"end a hair beside the start", 10, 0, 0, 0, 10, 1e-9, true, 0, 0},
        {"near-full circle 3.6 um off", 10, 0, 0, 0, 9.996, -0.087, true, 0, 0},
        {"half circle 1 um off the bisector", 0, 0, 5.001, 3, 10, 0, true, 5, 3},
        {"radii 0.0175 apart", 10, 0, 0, 0, 9.97, 0.5, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        double cx = c.cx, cy = c.cy;
        EXPECT_EQ(CheckRadiusOk(c.sx, c.sy, cx, cy, c.ex, c.ey), c.ok);
        if (c.ok) {
            EXPECT_NEAR(cx, c.wantCx, 1e-12);
            EXPECT_NEAR(cy, c.wantCy, 1e-12);
        }
    }
}

TEST_F(MotionLimitsTest, EndWithinTheToleranceOfTheStartClosesAFullCircle)
{
    struct Case {
        double ex, ey;
        bool clockwise;
    };
    // Ends a hair ahead of the start in the direction of travel, and behind it.
    const Case cases[] = {
        {10, 1e-7, false}, {10, -1e-7, true}, {10, -1e-7, false}, {10, 1e-7, true}, {10 + Tol / 2, 0, false}};
    for (const Case& c : cases) {
        double r, sa, ea, sw, tsx, tsy, tex, tey;
        ArcAngles(10, 0, 0, 0, c.ex, c.ey, c.clockwise, r, sa, ea, sw, tsx, tsy, tex, tey);
        EXPECT_NEAR(sw, 360, 1e-5) << c.ey << (c.clockwise ? " cw" : " ccw");
        EXPECT_NEAR(std::fabs(ea - sa), sw, 1e-9);
    }
    // Beyond the tolerance a short chord is a short arc.
    double r, sa, ea, sw, tsx, tsy, tex, tey;
    ArcAngles(10, 0, 0, 0, 10, 2 * Tol, false, r, sa, ea, sw, tsx, tsy, tex, tey);
    EXPECT_LT(sw, 0.1);
}

TEST_F(MotionLimitsTest, ArcAnglesSweepAndTangents)
{
    double r, sa, ea, sw, tsx, tsy, tex, tey;
    ArcAngles(10, 0, 0, 0, 0, 10, false, r, sa, ea, sw, tsx, tsy, tex, tey);
    EXPECT_DOUBLE_EQ(r, 10);
    EXPECT_NEAR(sa, 0, 1e-12);
    EXPECT_NEAR(ea, 90, 1e-12);
    EXPECT_NEAR(sw, 90, 1e-12);
    EXPECT_NEAR(tsx, 0, 1e-12);
    EXPECT_NEAR(tsy, 1, 1e-12);
    EXPECT_NEAR(tex, -1, 1e-12);
    EXPECT_NEAR(tey, 0, 1e-12);

    ArcAngles(10, 0, 0, 0, 0, 10, true, r, sa, ea, sw, tsx, tsy, tex, tey);
    EXPECT_NEAR(sw, 270, 1e-12);
    EXPECT_NEAR(ea, 90 - 360, 1e-12);
    EXPECT_NEAR(tsy, -1, 1e-12);
    EXPECT_NEAR(tex, 1, 1e-12);

    ArcAngles(0, 5, 0, 0, 0, 5, false, r, sa, ea, sw, tsx, tsy, tex, tey);
    EXPECT_NEAR(sw, 360, 1e-12) << "equal angles make a full circle";
    EXPECT_NEAR(sa, 90 - 360, 1e-12);
}

struct PlannedArc {
    XyzVector start{80, 40, -5}, centre{80, 50, -5}, end{80, 60, -5};
    bool clockwise = false;
    int plane = 2;
};

// What a plan is by definition, worked out here without PlanArc.
ArcPlan DefinedPlan(const MachineState& state, const PlannedArc& a)
{
    const int u = (a.plane + 1) % 3, v = (a.plane + 2) % 3;
    ArcPlan p;
    ArcAngles(a.start[u], a.start[v], a.centre[u], a.centre[v], a.end[u], a.end[v], a.clockwise, p.radius, p.startAngle,
              p.endAngle, p.sweep, p.tsu, p.tsv, p.teu, p.tev);
    p.startRadius = std::hypot(a.start[u] - a.centre[u], a.start[v] - a.centre[v]);
    p.limits = CheckArcSoftLimits(state, a.start, a.centre, a.end, a.clockwise, a.plane,
                                  std::max(p.radius, p.startRadius), p.startAngle, p.endAngle, p.sweep);
    return p;
}

bool SameBits(const ArcPlan& a, const ArcPlan& b)
{
    const double x[] = {a.radius, a.startRadius, a.startAngle, a.endAngle, a.sweep, a.tsu, a.tsv, a.teu, a.tev};
    const double y[] = {b.radius, b.startRadius, b.startAngle, b.endAngle, b.sweep, b.tsu, b.tsv, b.teu, b.tev};
    for (int i = 0; i < 9; ++i)
        if (std::bit_cast<uint64_t>(x[i]) != std::bit_cast<uint64_t>(y[i]))
            return false;
    return a.limits == b.limits;
}

// The interpreter plans an arc and the machine plans it again; between the
// two, or between two arcs of the same numbers, anything the plan depends on
// may change: the second plan must then be the new one.
TEST_F(MotionLimitsTest, PlanOfAnArcFollowsEverythingItDependsOn)
{
    SettingsPin pin(m_context.Settings());
    struct Case {
        const char* what;
        std::function<void(PlannedArc&, MachineState&, Transformation&)> change;
        PlannedArc arc{};
    };
    // An end 0.0008 from the start: a short arc, or a full circle once the
    // tolerance is larger.
    PlannedArc nearlyClosed;
    nearlyClosed.end = XyzVector(80.0008, 40, -5);
    const Case cases[] = {
        {"start", [](PlannedArc& a, MachineState&, Transformation&) { a.start.x = 80.0001; }},
        {"centre", [](PlannedArc& a, MachineState&, Transformation&) { a.centre.y = 50.0001; }},
        {"end", [](PlannedArc& a, MachineState&, Transformation&) { a.end.x = 79.9999; }},
        {"helix end below the limit", [](PlannedArc& a, MachineState&, Transformation&) { a.end.z = -60; }},
        {"clockwise", [](PlannedArc& a, MachineState&, Transformation&) { a.clockwise = true; }},
        {"plane", [](PlannedArc& a, MachineState&, Transformation&) { a.plane = 1; }},
        {"tool offset",
         [](PlannedArc&, MachineState& s, Transformation&) {
             s.SetToolOffset(XyzVector(-15, 0, 0), 0);
             s.EnableToolOffset(true);
         }},
        {"soft limit",
         [this](PlannedArc&, MachineState&, Transformation&) {
             m_context.Settings().EditAxisParameters([](AxisParameters& p) { p.Axis[0].MaxPosition = 85; });
         }},
        {"keep-out area moved onto the arc",
         [this](PlannedArc&, MachineState&, Transformation&) {
             SetKeepOut(XyzVector(88, 45, -20), XyzVector(95, 55, 0));
         }},
        {"work offset", [](PlannedArc&, MachineState&, Transformation& t) { t.SetOffset(Axes(15, 0, 0)); }},
        {"rotation", [](PlannedArc&, MachineState&, Transformation& t) { t.SetRotation(2, 90, XyzVector()); }},
        {"position tolerance",
         [this](PlannedArc&, MachineState&, Transformation&) {
             m_context.Settings().EditAxisParameters([](AxisParameters& p) { p.PosTolerance = 0.001; });
         },
         nearlyClosed},
    };
    for (const bool otherState : {false, true}) {
        for (const Case& c : cases) {
            m_context.Settings().EditAxisParameters([](AxisParameters& p) {
                p.Axis[0].MaxPosition = 100;
                p.PosTolerance = Tol;
            });
            // A keep-out area away from the arc, moved onto it by one case.
            SetKeepOut(XyzVector(0, 190, -20), XyzVector(5, 200, 0));
            // The interpreter's state and the machine's: different objects alike.
            MachineState planner{"Planner"}, runner{"Runner"};
            for (MachineState* s : {&planner, &runner}) {
                s->SetCurrOffsetFromFile(1);
                s->SetCurrTransLevel(false, true);
            }
            MachineState& second = otherState ? runner : planner;
            PlannedArc arc = c.arc;
            const ArcPlan before = DefinedPlan(planner, arc);
            EXPECT_TRUE(SameBits(PlanArc(planner, arc.start, arc.centre, arc.end, arc.clockwise, arc.plane), before))
                << c.what;
            EXPECT_TRUE(SameBits(PlanArc(second, arc.start, arc.centre, arc.end, arc.clockwise, arc.plane), before))
                << c.what << ": the same arc planned again";

            c.change(arc, second, *second.GetActiveTrans());
            const ArcPlan after = DefinedPlan(second, arc);
            EXPECT_FALSE(SameBits(after, before)) << c.what << ": the change must show in the plan";
            EXPECT_TRUE(SameBits(PlanArc(second, arc.start, arc.centre, arc.end, arc.clockwise, arc.plane), after))
                << c.what << (otherState ? " on the other state" : "");
        }
    }
}

TEST_F(MotionLimitsTest, VectorsEqualWithinTolerance)
{
    EXPECT_TRUE(AxisVectorsEqual(Axes(1, 2, 3), Axes(1 + Tol, 2 - Tol, 3)));
    EXPECT_FALSE(AxisVectorsEqual(Axes(1, 2, 3), Axes(1, 2, 3, 2 * Tol)));
}

} // namespace
