#include "motion/Simulation.h"
#include "motion/ActiveBackEndPosition.h"
#include "motion/ActiveBackEndSignals.h"

#include "SimTestSupport.h"
#include "app/AppContext.h"
#include "coordinates/SurfaceMapping.h"
#include "coordinates/Transformation.h"
#include "foundation/MathUtils.h"
#include "foundation/MessageListStore.h"
#include "interpreter/Condition.h"
#include "interpreter/MachineState.h"
#include "interpreter/MachineStateBit.h"
#include "interpreter/MotionLimits.h"
#include "io/IoMapping.h"
#include "io/MappedSignalStates.h"
#include "parameters/AxisMapping.h"
#include "parameters/AxisParameters.h"
#include "parameters/GeneralSettings.h"
#include "parameters/SettingsStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr double SimPi = 3.14159265358979323846;

AxisVector SimVec(double x, double y, double z)
{
    AxisVector v;
    v[0] = x;
    v[1] = y;
    v[2] = z;
    return v;
}

void ExpectAt(const AxisVector& got, double x, double y, double z)
{
    EXPECT_NEAR(got[0], x, 1e-9);
    EXPECT_NEAR(got[1], y, 1e-9);
    EXPECT_NEAR(got[2], z, 1e-9);
}

StateCmd Cmd(char code, int num, double arg = 0.0)
{
    StateCmd c(code, num);
    c.arg = arg;
    return c;
}

class TestSim : public Simulation {
public:
    using Simulation::Simulation;
    bool CommandWaiting() { return HasCommand(); }
};

// A second machine beside the fixture's, with its own clock, runner and state.
struct OtherMachine {
    explicit OtherMachine(bool virtualClock)
    {
        clock.isVirtual = virtualClock;
        state.EnableSoftLimits(true);
        state.SetModeBits(0);
        sim.SetMachineState(&state);
    }
    ~OtherMachine() { sim.Shutdown(); }
    // Runs script and waits for the worker to be idle again.
    void Run(std::function<void(FrontEnd&)> script)
    {
        runner.script = std::move(script);
        sim.RunProgram();
        runner.AwaitFinished();
        while (sim.IsBusy())
            std::this_thread::yield();
    }

    SteppingClock clock;
    ScriptRunner runner;
    MachineState state{"SimTestOther"};
    TestSim sim{&runner, clock};
};

// Three axes X, Y, Z at 100 mm/s, travel -100..100 (X up to 50).
class SimulationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const int names[AxisMapping::NumSlots] = {1, 2, 3, 0, 0, 0, 0, 0, 0};
        m_context.Settings().EditAxisMapping([&](AxisMapping& m) { m.Assign(names, 0, *TheAxisParameters()); });
        m_context.Settings().EditAxisParameters([](AxisParameters& p) {
            for (int c = 0; c < 9; ++c) {
                AxisParams& a = p.Axis[c];
                a.Resolution = 1000;
                a.MaxVelocity = c < 3 ? 100 : 0;
                a.WorkAcceler = 1e6;
                a.MinPosition = -100;
                a.MaxPosition = c == 0 ? 50 : 100;
                a.HomeSwitchMode = 0;
            }
            p.PosTolerance = 0.0005;
        });
        m_state.EnableSoftLimits(true);
        m_state.SetModeBits(0);
        m_sim.SetMachineState(&m_state);
        ASSERT_TRUE(m_sim.StartThread());
    }

    // Runs the script as a program and waits until the worker is idle again.
    void RunToEnd(std::function<void(FrontEnd&)> script)
    {
        m_runner.script = std::move(script);
        m_sim.RunProgram();
        m_runner.AwaitFinished();
        Settle();
    }
    // Waits for the end of the running command. Busy is set before a motion
    // command is answered and cleared at its end, before the last bits of the
    // state word; Resume without a pause does nothing, and its answer comes
    // once the worker is back in its command loop, so the state word is final.
    void Settle()
    {
        while (m_sim.IsBusy())
            std::this_thread::yield();
        m_sim.Resume();
    }

    // Calls fn (a blocking worker command) on a helper thread and returns
    // once the command waits in the worker's mailbox.
    std::thread PostAsync(std::function<void()> fn)
    {
        std::thread t(std::move(fn));
        while (!m_sim.CommandWaiting())
            std::this_thread::yield();
        return t;
    }

    // Settings and messages of this case alone.
    AppContext m_context;
    SteppingClock m_clock;
    ScriptRunner m_runner;
    MachineState m_state{"SimTest"};
    TestSim m_sim{&m_runner, m_clock};
};

TEST_F(SimulationTest, SquareAndArcsTakeTheirLengthOverFeedWithinOneTick)
{
    const double f = 20.0;
    RunToEnd([&](FrontEnd& s) {
        s.AddLine(SimVec(10, 0, 0), f, false, nullptr, false);
        s.AddLine(SimVec(10, 10, 0), f, false, nullptr, false);
        s.AddLine(SimVec(0, 10, 0), f, false, nullptr, false);
        s.AddLine(SimVec(0, 0, 0), f, false, nullptr, false);
        // A half circle of radius 5 and back with a helix of 3 in Z.
        s.AddArc(SimVec(10, 0, 0), XyzVector(5, 0, 0), f, 2, true);
        s.AddArc(SimVec(0, 0, 3), XyzVector(5, 0, 0), f, 2, true);
    });
    EXPECT_EQ(m_runner.errorCode.load(), 0);
    const double halfCircle = 5 * SimPi;
    const double expected = (40 + halfCircle + std::hypot(halfCircle, 3.0)) / f;
    EXPECT_NEAR(m_sim.GetTicks() * Simulation::TickSeconds, expected, Simulation::TickSeconds);
    AxisVector p;
    m_sim.GetActualPosition(p);
    ExpectAt(p, 0, 0, 3);
    ExpectAt(m_state.GetCurrPos(), 0, 0, 3);
    EXPECT_TRUE(m_sim.GetState() & BackEnd::StateEndedOk);
    EXPECT_FALSE(m_sim.GetState() & BackEnd::StateBusy);
    EXPECT_EQ(m_sim.GetActualFeed(), 0.0);
}

TEST_F(SimulationTest, ArcPassesThroughItsCircle)
{
    // Every animated point of a quarter circle lies on the circle.
    double worst = 0;
    m_clock.hook = [&](int) {
        AxisVector p;
        m_sim.GetActualPosition(p);
        worst = std::max(worst, std::fabs(std::hypot(p[0] - 10, p[1]) - 10));
    };
    RunToEnd([&](FrontEnd& s) { s.AddArc(SimVec(10, 10, 0), XyzVector(10, 0, 0), 10, 2, true); });
    EXPECT_LT(worst, 1e-9);
    AxisVector p;
    m_sim.GetActualPosition(p);
    ExpectAt(p, 10, 10, 0);
}

// Ticks publish their point while another thread reads it without a lock; the
// reader must see a point of the programmed path every time, never parts of
// two points or the progress of one move applied to the shape of another.
TEST_F(SimulationTest, PositionReadFromAnotherThreadLiesOnThePathThroughout)
{
    const auto onPath = [](const AxisVector& p) {
        constexpr double eps = 1e-9;
        if (std::fabs(p[2]) > eps)
            return false;
        if (std::fabs(p[1]) < eps && p[0] > -eps && p[0] < 10 + eps)
            return true; // on X from the origin
        if (std::fabs(p[0]) < eps && p[1] > -eps && p[1] < 10 + eps)
            return true; // on Y back to it
        return p[0] > -eps && p[1] > -eps && std::fabs(std::hypot(p[0], p[1]) - 10) < eps;
    };
    std::atomic<bool> done{false};
    std::atomic<int> reads{0};
    std::atomic<int> offPath{0};
    std::thread reader([&] {
        while (!done.load()) {
            AxisVector p;
            m_sim.GetActualPosition(p);
            if (!onPath(p))
                ++offPath;
            ++reads;
        }
    });
    // Every 10th tick the worker waits for two more reads, so that they fall
    // all along the run.
    m_clock.hook = [&](int sleep) {
        if (sleep % 10 != 0)
            return;
        const int seen = reads.load();
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (reads.load() < seen + 2 && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::yield();
    };
    RunToEnd([](FrontEnd& s) {
        for (int i = 0; i < 3; ++i) {
            s.AddLine(SimVec(10, 0, 0), 50, false, nullptr, false);
            s.AddArc(SimVec(0, 10, 0), XyzVector(0, 0, 0), 50, 2, false);
            s.AddLine(SimVec(0, 0, 0), 50, false, nullptr, false);
        }
    });
    done = true;
    reader.join();
    m_clock.hook = nullptr;
    EXPECT_EQ(m_runner.errorCode.load(), 0);
    EXPECT_GE(reads.load(), 40); // 3 x 71 ticks
    EXPECT_EQ(offPath.load(), 0);
}

// An arc whose start and end radius differ keeps its centre: the radius runs
// evenly from the one to the other, so the path neither jumps at its start nor
// leaves the band between the two radii.
TEST_F(SimulationTest, ArcWithUnequalRadiiRunsEvenlyFromStartToEndRadius)
{
    const double rs = 10, re = std::hypot(9.996, 0.087);
    std::vector<double> radii;
    RunToEnd([&](FrontEnd& s) { s.AddLine(SimVec(10, 0, 0), 100, false, nullptr, false); });
    m_clock.hook = [&](int) {
        AxisVector p;
        m_sim.GetActualPosition(p);
        radii.push_back(std::hypot(p[0], p[1]));
    };
    const int64_t before = m_sim.GetTicks();
    RunToEnd([&](FrontEnd& s) { s.AddArc(SimVec(9.996, -0.087, 0), XyzVector(0, 0, 0), 10, 2, false); });
    m_clock.hook = nullptr;
    EXPECT_EQ(m_runner.errorCode.load(), 0);
    ASSERT_GT(radii.size(), 100u);
    EXPECT_NEAR(radii.front(), rs, 1e-4) << "the first point lies on the start circle";
    for (double r : radii) {
        EXPECT_GE(r, std::min(rs, re) - 1e-9);
        EXPECT_LE(r, std::max(rs, re) + 1e-9);
    }
    AxisVector p;
    m_sim.GetActualPosition(p);
    ExpectAt(p, 9.996, -0.087, 0);
    double a = 0, unused = 0;
    Utils::ToPolar(9.996, -0.087, &a, &unused);
    const double length = a * SimPi / 180 * 0.5 * (rs + re);
    EXPECT_NEAR((m_sim.GetTicks() - before) * Simulation::TickSeconds, length / 10, Simulation::TickSeconds);
}

// An end within the position tolerance of the start, ahead of it or behind it,
// is a whole circle: 2 pi r / F.
TEST_F(SimulationTest, ArcEndingAHairFromItsStartCutsTheWholeCircle)
{
    struct Case {
        double ex, ey;
        bool clockwise;
    };
    const Case cases[] = {{10, 1e-7, false}, {10, -1e-7, true}, {10, -1e-7, false}, {10.0000001, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.ey) + (c.clockwise ? " cw" : " ccw"));
        RunToEnd([&](FrontEnd& s) { s.AddLine(SimVec(10, 0, 0), 100, false, nullptr, false); });
        const int64_t before = m_sim.GetTicks();
        RunToEnd([&](FrontEnd& s) { s.AddArc(SimVec(c.ex, c.ey, 0), XyzVector(0, 0, 0), 20, 2, c.clockwise); });
        EXPECT_EQ(m_runner.errorCode.load(), 0);
        EXPECT_NEAR((m_sim.GetTicks() - before) * Simulation::TickSeconds, 2 * SimPi * 10 / 20,
                    Simulation::TickSeconds);
        AxisVector p;
        m_sim.GetActualPosition(p);
        ExpectAt(p, c.ex, c.ey, 0);
    }
}

// Runs a half circle of radius 5 from work (0, 0) around (5, 0) under a G54
// that scales by (sx, sy, sz) and records every animated machine position.
class ScaledArc : public SimulationTest {
protected:
    std::vector<AxisVector> RunArc(double sx, double sy, double sz, bool expectDistorted)
    {
        m_state.SetCurrOffsetFromFile(1);
        m_state.SetCurrTransLevel(false, true);
        Transformation* t = m_state.GetActiveTrans();
        EXPECT_NE(t, nullptr);
        if (t == nullptr)
            return {};
        EXPECT_TRUE(t->SetScaling(sx, sy, sz, XyzVector(0, 0, 0)));
        EXPECT_EQ(t->IsDistorted(), expectDistorted);
        std::vector<AxisVector> points;
        m_clock.hook = [&](int) {
            AxisVector p;
            m_sim.GetActualPosition(p);
            points.push_back(p);
        };
        RunToEnd([](FrontEnd& s) { s.AddArc(SimVec(10, 0, 0), XyzVector(5, 0, 0), 10, 2, true); });
        t->ClearScaling();
        m_clock.hook = nullptr;
        m_state.SetCurrOffsetFromFile(0);
        return points;
    }
};

TEST_F(ScaledArc, UniformScaleAnimatesTheWholeLargerCircle)
{
    const std::vector<AxisVector> points = RunArc(2, 2, 2, false);
    EXPECT_EQ(m_runner.errorCode.load(), 0);
    double worst = 0;
    double highest = 0;
    for (const AxisVector& p : points) {
        worst = std::max(worst, std::fabs(std::hypot(p[0] - 10, p[1]) - 10));
        highest = std::max(highest, std::fabs(p[1]));
    }
    EXPECT_LT(worst, 1e-9);
    EXPECT_GT(highest, 9.99); // it passes the top of the circle, not half of it
    // Radius 10 in the machine: 10 pi mm at 10 mm/s.
    EXPECT_NEAR(m_sim.GetTicks() * Simulation::TickSeconds, M_PI, Simulation::TickSeconds);
    AxisVector p;
    m_sim.GetActualPosition(p);
    ExpectAt(p, 20, 0, 0);
}

TEST_F(ScaledArc, DistortedScaleFollowsTheEllipseInPiecesOfOneTick)
{
    const std::vector<AxisVector> points = RunArc(2, 1, 1, true);
    EXPECT_EQ(m_runner.errorCode.load(), 0);
    ASSERT_GT(points.size(), 100u);
    double worst = 0;
    for (const AxisVector& p : points)
        worst = std::max(worst, std::fabs(std::pow((p[0] - 10) / 10, 2) + std::pow(p[1] / 5, 2) - 1));
    EXPECT_LT(worst, 0.01);
    // Half the perimeter of the 10 x 5 ellipse is 24.22 mm, at 10 mm/s.
    EXPECT_NEAR(m_sim.GetTicks() * Simulation::TickSeconds, 2.422, 0.05);
    AxisVector p;
    m_sim.GetActualPosition(p);
    ExpectAt(p, 20, 0, 0);
}

// A bump of 12 mm over a 20 x 20 mm map, steep enough near its top that a
// work-space step of one tick grows well beyond one tick in the machine. Each
// case moves from work (0, y0, 0) to (20, y1, 0) at 10 mm/s with the G54 frame
// mapped; every animated point must lie on the programmed work line.
class MappedSurface : public SimulationTest {
protected:
    void SetUp() override
    {
        SimulationTest::SetUp();
        SurfaceMapping& map = TheSurfaceMapping();
        ASSERT_TRUE(map.SetBoundaries(0, 0, 20, 20, 3, 3));
        ASSERT_TRUE(map.SetValue(1, 1, 12.0));
        m_state.SetCurrOffsetFromFile(1);
        m_state.SetCurrTransLevel(false, true);
        m_trans = m_state.GetActiveTrans();
        ASSERT_NE(m_trans, nullptr);
        m_trans->SetMapping(true);
        ASSERT_TRUE(m_trans->IsSurfaceMapped());
    }
    void TearDown() override
    {
        m_clock.hook = nullptr;
        if (m_trans != nullptr)
            m_trans->SetMapping(false);
        TheSurfaceMapping().Clear();
        m_state.SetCurrOffsetFromFile(0);
        SimulationTest::TearDown();
    }

    // Length of the path over the surface, summed in fine steps.
    static double PathLength(double y0, double y1)
    {
        auto at = [&](double u) {
            const double x = 20 * u, y = y0 + (y1 - y0) * u;
            return XyzVector(x, y, TheSurfaceMapping().GetValue(x, y));
        };
        const int n = 20000;
        double length = 0;
        for (int i = 0; i < n; ++i)
            length += (at(double(i + 1) / n) - at(double(i) / n)).Length();
        return length;
    }

    // Runs the move and checks every animated point against the work line,
    // the run time against the path length and the end point.
    void ExpectOnTheLine(const std::function<void()>& move, double y0, double y1)
    {
        double worst = 0;
        size_t points = 0;
        m_clock.hook = [&](int) {
            AxisVector p;
            m_sim.GetActualPosition(p);
            const AxisVector w = m_trans->MachineToWork(p);
            const double onLine = y0 + (y1 - y0) * w[0] / 20;
            worst = std::max({worst, std::fabs(w[2]), std::fabs(w[1] - onLine)});
            ++points;
        };
        const int64_t ticks = m_sim.GetTicks();
        move();
        EXPECT_EQ(m_runner.errorCode.load(), 0);
        EXPECT_GT(points, 100u);
        // Pieces of about one tick keep the chords within 0.4 um of the surface;
        // pieces half as long again (not cut again) would stray about twice as far.
        EXPECT_LT(worst, 4e-4);
        EXPECT_NEAR((m_sim.GetTicks() - ticks) * Simulation::TickSeconds, PathLength(y0, y1) / 10,
                    3 * Simulation::TickSeconds);
        AxisVector p;
        m_sim.GetActualPosition(p);
        ExpectAt(p, 20, y1, 0);
    }

    Transformation* m_trans = nullptr;
};

TEST_F(MappedSurface, ProgramLineFollowsTheSurfaceInPiecesOfOneTick)
{
    ExpectOnTheLine([&] { RunToEnd([](FrontEnd& s) { s.AddLine(SimVec(20, 20, 0), 10, false, nullptr, false); }); }, 0,
                    20);
}

TEST_F(MappedSurface, StepJogFollowsTheSurfaceInPiecesOfOneTick)
{
    RunToEnd([](FrontEnd&) {});
    m_sim.SetPosition(SimVec(0, 10, 0));
    ExpectOnTheLine(
        [&] {
            m_sim.Jog({.axis = 0, .positive = true, .step = 20.0, .feed = 10.0});
            Settle();
        },
        10, 10);
}

struct OverrideCase {
    double percent;
    bool rapid;
    double seconds; // expected duration of a 10 mm move
};

class FeedOverride : public SimulationTest, public ::testing::WithParamInterface<OverrideCase> {};

TEST_P(FeedOverride, ScalesTheMoveWithinItsLimit)
{
    const OverrideCase c = GetParam();
    m_sim.SetFeedOverride(c.percent);
    RunToEnd([&](FrontEnd& s) { s.AddLine(SimVec(10, 0, 0), c.rapid ? -1.0 : 10.0, c.rapid, nullptr, false); });
    EXPECT_NEAR(m_sim.GetTicks() * Simulation::TickSeconds, c.seconds, Simulation::TickSeconds);
    EXPECT_DOUBLE_EQ(m_sim.GetFeedOverride(), c.percent);
}

INSTANTIATE_TEST_SUITE_P(Cases, FeedOverride,
                         ::testing::Values(OverrideCase{100, false, 1.0}, OverrideCase{50, false, 2.0},
                                           OverrideCase{200, false, 1.0 / 1.5}, // capped at 150 %
                                           OverrideCase{150, false, 1.0 / 1.5},
                                           OverrideCase{100, true, 0.1}, // 100 mm/s axis maximum
                                           OverrideCase{50, true, 0.2},
                                           OverrideCase{150, true, 0.1})); // never above the axes' maximum

// A feed move runs at 1.5 times its feed, lowered where an axis would go
// beyond its maximum; the limit is applied once when the move starts and once
// more as it is animated, and the second pass may move it by a rounding step.
// Moves no axis lowers skip the second pass, which must then change nothing.
TEST_F(SimulationTest, FeedLimitOfAMoveIsTheAxesLimitAppliedTwice)
{
    m_sim.SetFeedOverride(150);
    // Directions whose twice-limited feed differs from the once-limited one in
    // its last bits, each after a move of the same direction that no axis
    // limits, and then one at that feed again: a line's limit is its own, not
    // the last line's.
    struct Move {
        AxisVector to;
        double feed, expected;
    };
    // The same feed along a diagonal no axis limits, then along X alone, which X limits.
    double alongX = 150.0;
    LimitVelocityByAxes(SimVec(10, 0, 0), alongX);
    LimitVelocityByAxes(SimVec(10, 0, 0), alongX);
    std::vector<Move> moves = {{SimVec(5, 5, 5), 100.0, 150.0}, {SimVec(10, 0, 0), 100.0, alongX}};
    int roundingCases = 0;
    for (int k = 1; k <= 60 && moves.size() < 42; ++k) {
        const AxisVector d = SimVec(10.0, 10.0 * k / 61.0, -3.0 * k / 67.0);
        double once = 1.5 * 200.0;
        LimitVelocityByAxes(d, once);
        double twice = once;
        LimitVelocityByAxes(d, twice);
        moves.push_back({d, 30.0, 1.5 * 30.0}); // far below the 100 mm/s of every axis
        if (twice != once) {
            moves.push_back({d, 200.0, twice});
            moves.push_back({d, 30.0, 1.5 * 30.0});
            ++roundingCases;
        }
    }
    ASSERT_GT(roundingCases, 0) << "no direction shows the second pass";
    for (const Move& m : moves) {
        double seen = -1.0;
        m_clock.hook = [&](int) { seen = m_sim.GetEffectiveFeed(); };
        RunToEnd([&](FrontEnd& s) {
            s.AddLine(SimVec(0, 0, 0), 100, true, nullptr, false);
            s.AddLine(m.to, m.feed, false, nullptr, false);
        });
        m_clock.hook = nullptr;
        ASSERT_EQ(m_runner.errorCode.load(), 0);
        EXPECT_EQ(seen, m.expected) << "to " << m.to[0] << ' ' << m.to[1] << ' ' << m.to[2] << " at " << m.feed;
    }
}

// The same line at the same feed in two runs: the second run's settings
// lower the X axis's maximum, and its limit follows them.
TEST_F(SimulationTest, FeedLimitFollowsTheSettingsOfEachRun)
{
    m_sim.SetFeedOverride(150);
    const AxisVector to = SimVec(10, 2, 0);
    // 75 mm/s, within every axis's 100 mm/s at first.
    double seen = -1.0;
    const auto run = [&] {
        m_clock.hook = [&](int) { seen = m_sim.GetEffectiveFeed(); };
        RunToEnd([&](FrontEnd& s) {
            s.AddLine(SimVec(0, 0, 0), 100, true, nullptr, false);
            s.AddLine(to, 50, false, nullptr, false);
            s.AddLine(SimVec(0, 0, 0), 100, true, nullptr, false);
            s.AddLine(to, 50, false, nullptr, false);
        });
        m_clock.hook = nullptr;
        ASSERT_EQ(m_runner.errorCode.load(), 0);
    };
    const auto twice = [&] {
        double v = 75.0;
        LimitVelocityByAxes(to, v);
        LimitVelocityByAxes(to, v);
        return v;
    };
    run();
    const double before = twice();
    EXPECT_EQ(before, 75.0);
    EXPECT_EQ(seen, before);
    m_context.Settings().EditAxisParameters([](AxisParameters& p) { p.Axis[0].MaxVelocity = 60; });
    run();
    EXPECT_EQ(seen, twice());
    EXPECT_LT(seen, before);
}

// An arc's feed limit (the axes' maximum and the centripetal acceleration
// along the arc, and Z's maximum on a helix) is its own, not the last arc's:
// after another arc a machine runs it at the limit a fresh machine runs it at.
TEST_F(SimulationTest, FeedLimitOfAnArcIsItsOwn)
{
    // At 200 mm/s2 a radius of 10 allows 44.7 mm/s, a radius of 5 31.6 mm/s.
    m_context.Settings().EditAxisParameters([](AxisParameters& p) {
        for (int c = 0; c < 3; ++c)
            p.Axis[c].WorkAcceler = 200;
    });
    struct Arc {
        double radius, feed, helix;
    };
    // Pairs that differ in one number, and in the limit it gives.
    const std::pair<Arc, Arc> pairs[] = {
        {{10, 20, 0}, {10, 40, 0}},   // feed: 30 mm/s within every limit, then 44.7
        {{10, 30, 0}, {5, 30, 0}},    // radius: 44.7, then 31.6
        {{10, 40, 0}, {10, 40, -40}}, // a helix has a longer path for the same turn: 44.7, then 60
    };
    const auto script = [](const std::vector<Arc>& arcs) {
        return [arcs](FrontEnd& s) {
            for (const Arc& a : arcs) {
                s.AddLine(SimVec(a.radius, 0, 0), 100, true, nullptr, false);
                s.AddArc(SimVec(-a.radius, 0, a.helix), XyzVector(0, 0, 0), a.feed, 2, false);
            }
        };
    };
    // The feed the last arc of arcs runs at on the fixture's machine.
    const auto limitOf = [&](const std::vector<Arc>& arcs) {
        double seen = -1.0;
        m_clock.hook = [&](int) { seen = m_sim.GetEffectiveFeed(); };
        RunToEnd(script(arcs));
        m_clock.hook = nullptr;
        EXPECT_EQ(m_runner.errorCode.load(), 0);
        return seen;
    };
    // The limit of an arc on a machine that has run nothing else.
    const auto alone = [&](const Arc& arc) {
        OtherMachine fresh(false);
        EXPECT_TRUE(fresh.sim.StartThread());
        fresh.sim.SetFeedOverride(150);
        double seen = -1.0;
        fresh.clock.hook = [&](int) { seen = fresh.sim.GetEffectiveFeed(); };
        fresh.Run(script({arc}));
        EXPECT_EQ(fresh.runner.errorCode.load(), 0);
        return seen;
    };
    m_sim.SetFeedOverride(150);
    for (const auto& [a, b] : pairs) {
        SCOPED_TRACE(testing::Message() << "radius " << b.radius << " feed " << b.feed << " helix " << b.helix);
        const double aAlone = alone(a);
        const double bAlone = alone(b);
        ASSERT_NE(aAlone, bAlone) << "the change must show in the limit";
        EXPECT_EQ(limitOf({a, b}), bAlone);
        EXPECT_EQ(limitOf({b, a}), aAlone);
    }
}

TEST_F(SimulationTest, OverrideChangedMidMoveTakesEffectAtTheNextTick)
{
    m_clock.hook = [&](int sleep) {
        if (sleep == 50)
            m_sim.SetFeedOverride(50);
    };
    // 10 mm at 10 mm/s: half of it at full feed, the other half at half feed.
    RunToEnd([&](FrontEnd& s) { s.AddLine(SimVec(10, 0, 0), 10, false, nullptr, false); });
    EXPECT_NEAR(m_sim.GetTicks() * Simulation::TickSeconds, 1.5, Simulation::TickSeconds);
}

TEST_F(SimulationTest, ZeroOverrideHoldsTheMoveAndNeverSkipsTheNext)
{
    // The first move ends exactly on its fifth tick; the override drops to 0
    // there and comes back ten ticks later.
    m_clock.hook = [&](int sleep) {
        if (sleep == 5)
            m_sim.SetFeedOverride(0);
        if (sleep == 15)
            m_sim.SetFeedOverride(100);
    };
    RunToEnd([&](FrontEnd& s) {
        s.AddLine(SimVec(0.5, 0, 0), 10, false, nullptr, false);
        s.AddLine(SimVec(1.0, 0, 0), 10, false, nullptr, false);
    });
    EXPECT_EQ(m_runner.errorCode.load(), 0);
    EXPECT_EQ(m_sim.GetTicks(), 20);
    AxisVector p;
    m_sim.GetActualPosition(p);
    ExpectAt(p, 1.0, 0, 0);
}

TEST_F(SimulationTest, ShortDwellCarriesIntoTheNextMove)
{
    RunToEnd([&](FrontEnd& s) { s.AddCmd(Cmd('G', 4, 0.005)); });
    EXPECT_EQ(m_sim.GetTicks(), 0); // 5 ms do not sleep

    // A move of 52.5 ms takes 6 ticks alone, but 5 after the carried 5 ms.
    RunToEnd([&](FrontEnd& s) { s.AddLine(SimVec(0.525, 0, 0), 10, false, nullptr, false); });
    EXPECT_EQ(m_sim.GetTicks(), 6);
    RunToEnd([&](FrontEnd& s) {
        s.AddCmd(Cmd('G', 4, 0.025));
        s.AddLine(SimVec(0, 0, 0), 10, false, nullptr, false);
    });
    EXPECT_EQ(m_sim.GetTicks(), 6 + 2 + 5);
    // Fifty steps of 10 ms add up to the half second without losing one to rounding.
    RunToEnd([&](FrontEnd& s) { s.AddCmd(Cmd('G', 4, 0.5)); });
    EXPECT_EQ(m_sim.GetTicks(), 6 + 2 + 5 + 50);
}

// On a virtual clock a move takes all its ticks in one step: the same ticks,
// time, path end and carried time as tick by tick, at a cost per move rather
// than per simulated 10 ms.
struct VirtualTimeCase {
    const char* name;
    std::function<void(FrontEnd&)> script;
};

void PrintTo(const VirtualTimeCase& c, std::ostream* os)
{
    *os << c.name;
}

class VirtualTime : public SimulationTest, public ::testing::WithParamInterface<VirtualTimeCase> {};

TEST_P(VirtualTime, TakesEveryTickOfAMoveAtOnce)
{
    RunToEnd(GetParam().script);
    ASSERT_EQ(m_runner.errorCode.load(), 0);

    SteppingClock clock;
    clock.isVirtual = true;
    ScriptRunner runner;
    MachineState state{"SimTestVirtual"};
    state.EnableSoftLimits(true);
    state.SetModeBits(0);
    TestSim sim{&runner, clock};
    sim.SetMachineState(&state);
    ASSERT_TRUE(sim.StartThread());
    runner.script = GetParam().script;
    sim.RunProgram();
    runner.AwaitFinished();
    while (sim.IsBusy())
        std::this_thread::yield();
    EXPECT_EQ(runner.errorCode.load(), 0);

    EXPECT_GE(m_sim.GetTicks(), 100);
    EXPECT_EQ(sim.GetTicks(), m_sim.GetTicks());
    EXPECT_EQ(clock.NowMicros() - 1000000, m_clock.NowMicros() - 1000000);
    EXPECT_LE(clock.sleeps.load(), 12) << "sleeps of the virtual clock: one a move, not one a tick";
    EXPECT_EQ(m_clock.sleeps.load(), m_sim.GetTicks());
    AxisVector stepped, jumped;
    m_sim.GetActualPosition(stepped);
    sim.GetActualPosition(jumped);
    EXPECT_EQ(jumped, stepped);
    EXPECT_EQ(state.GetCurrPos(), m_state.GetCurrPos());
    sim.Shutdown();
}

INSTANTIATE_TEST_SUITE_P(
    Moves, VirtualTime,
    ::testing::Values(
        VirtualTimeCase{"SlowLine", [](FrontEnd& s) { s.AddLine(SimVec(50, 0, -20), 0.07, false, nullptr, false); }},
        VirtualTimeCase{"Rapid", [](FrontEnd& s) { s.AddLine(SimVec(-100, 90, 0), 0, true, nullptr, false); }},
        VirtualTimeCase{"SlowHelix",
                        [](FrontEnd& s) {
                            s.AddArc(SimVec(20, 0, 0), XyzVector(10, 0, 0), 0.3, 2, true);
                            s.AddArc(SimVec(0, 0, 5), XyzVector(10, 0, 0), 0.3, 2, false);
                        }},
        VirtualTimeCase{"LongDwell", [](FrontEnd& s) { s.AddCmd(Cmd('G', 4, 123.456)); }},
        // Fractions of a tick carried from move to move and through dwells.
        VirtualTimeCase{"CarriedFractions",
                        [](FrontEnd& s) {
                            for (int i = 1; i <= 3; ++i) {
                                s.AddLine(SimVec(0.525 * i, 0.1 * i, 0), 0.33, false, nullptr, false);
                                s.AddCmd(Cmd('G', 4, 0.0251 * i));
                                s.AddArc(SimVec(0.525 * i + 1, 0.1 * i, 0), XyzVector(0.525 * i + 0.5, 0.1 * i, 0), 0.7,
                                         2, i % 2 == 0);
                            }
                        }}),
    [](const ::testing::TestParamInfo<VirtualTimeCase>& p) { return std::string(p.param.name); });

TEST_F(SimulationTest, StopInProgramLinesBreaksAtTheNextTick)
{
    Gate gate;
    m_clock.hook = [&](int sleep) {
        if (sleep == 20)
            gate.Hold();
    };
    m_runner.script = [](FrontEnd& s) {
        s.AddLine(SimVec(10, 0, 0), 10, false, nullptr, false); // 100 ticks
        s.AddLine(SimVec(10, 10, 0), 10, false, nullptr, false);
    };
    m_sim.RunProgram();
    StopWhileHeld(m_sim, gate);
    m_runner.AwaitFinished();
    Settle();

    EXPECT_EQ(m_runner.errorCode.load(), CodeNumber(ErrorCode::UserBreak));
    EXPECT_EQ(m_sim.GetTicks(), 20);
    AxisVector p;
    m_sim.GetActualPosition(p);
    EXPECT_LT(p[0], 2.0);
    EXPECT_EQ(p[1], 0.0);
    const int st = m_sim.GetState();
    EXPECT_TRUE(st & BackEnd::StateBreak);
    EXPECT_FALSE(st & (BackEnd::StateEndedOk | BackEnd::StateBusy | BackEnd::StateDeferredBreak));
}

// On a virtual clock a move takes its ticks in one batch, and its last tick's
// point is worked out only when a stop or command is taken there: a stop that
// waits at the batch's end leaves the machine at that point, as tick by tick.
TEST_F(SimulationTest, StopAtTheEndOfAVirtualBatchLeavesTheMachineAtItsLastTick)
{
    struct Case {
        const char* name;
        AxisVector start;
        std::function<void(FrontEnd&)> move;
        AxisVector lastTick; // the point of the move's last tick before its end
    };
    const double a = 0.99 * SimPi; // 99 of 100 ticks round the half circle
    const Case cases[] = {
        {"line", SimVec(0, 0, 0), [](FrontEnd& s) { s.AddLine(SimVec(10, 0, 0), 10, false, nullptr, false); },
         SimVec(9.9, 0, 0)},
        {"arc", SimVec(10, 0, 0),
         [](FrontEnd& s) { s.AddArc(SimVec(-10, 0, 0), XyzVector(0, 0, 0), 10 * SimPi, 2, false); },
         SimVec(10 * std::cos(a), 10 * std::sin(a), 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OtherMachine m(true);
        TestSim& sim = m.sim;
        ASSERT_TRUE(sim.StartThread());
        m.state.SetCurrPos(c.start);
        sim.SetPosition(c.start);
        Gate gate;
        m.clock.hook = [&](int sleep) {
            if (sleep == 1)
                gate.Hold();
        };
        std::thread stopper([&] { StopWhileHeld(sim, gate); });
        m.Run(c.move);
        stopper.join();

        EXPECT_EQ(m.runner.errorCode.load(), CodeNumber(ErrorCode::UserBreak));
        EXPECT_EQ(sim.GetTicks(), 100) << "one batch of every tick";
        AxisVector p;
        sim.GetActualPosition(p);
        ExpectAt(p, c.lastTick[0], c.lastTick[1], c.lastTick[2]);
    }
}

// The start or resume macro's approach, the end macro's moves and a program
// that holds stops back with M53 P0 are motion like any other: a stop ends
// the move at its next tick, and neither the macro nor the program goes on.
TEST_F(SimulationTest, StopDuringAMacroThatMovesEndsItsMoveAtOnce)
{
    const struct {
        const char* name;
        RunMode mode;
        bool m53; // M53 P0 in force
    } cases[] = {
        {"start macro", RunMode::StartMacro, false},
        {"end macro", RunMode::EndMacro, false},
        {"program with M53 P0", RunMode::Program, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_sim.SetPosition(SimVec(0, 0, 0));
        m_state.SetModeBit(MsbStopDeferred, c.m53);
        const int ticksBefore = m_sim.GetTicks();
        const int sleepsBefore = m_clock.sleeps.load();
        Gate gate;
        m_clock.hook = [&](int sleep) {
            if (sleep == sleepsBefore + 5)
                gate.Hold();
        };
        const RunMode mode = c.mode;
        m_runner.script = [&, mode](FrontEnd& s) {
            s.SetRunMode(mode);
            s.AddLine(SimVec(1, 0, 0), 10, false, nullptr, false);
            s.AddLine(SimVec(1, 1, 0), 10, false, nullptr, false);
            s.SetRunMode(RunMode::Program);
            s.AddLine(SimVec(5, 5, 0), 10, false, nullptr, false);
        };
        m_sim.RunProgram();
        StopWhileHeld(m_sim, gate);
        m_runner.AwaitFinished();
        m_clock.hook = nullptr;
        Settle();
        const int st = m_sim.GetState();

        EXPECT_EQ(m_runner.errorCode.load(), CodeNumber(ErrorCode::UserBreak));
        // The first move ended at the tick the stop came in.
        EXPECT_EQ(m_sim.GetTicks() - ticksBefore, 5);
        AxisVector p;
        m_sim.GetActualPosition(p);
        EXPECT_LT(p[0], 1.0);
        EXPECT_EQ(p[1], 0.0);
        EXPECT_TRUE(st & BackEnd::StateBreak);
        EXPECT_FALSE(st & (BackEnd::StateDeferredBreak | BackEnd::StateBusy | BackEnd::StateEndedOk));
    }
    m_state.SetModeBit(MsbStopDeferred, false);
}

// The stop macro is the stop's own safe end: a stop while it moves is noted
// and does not cut it short.
TEST_F(SimulationTest, AStopDuringTheStopMacroLetsItEnd)
{
    Gate gate;
    m_clock.hook = [&](int sleep) {
        if (sleep == 5)
            gate.Hold();
    };
    int stateInMacro = 0;
    m_runner.script = [&](FrontEnd& s) {
        s.SetRunMode(RunMode::StopMacro);
        s.AddLine(SimVec(1, 0, 0), 10, false, nullptr, false);
        s.AddLine(SimVec(1, 1, 0), 10, false, nullptr, false);
        stateInMacro = m_sim.GetState();
        s.SetRunMode(RunMode::Program);
    };
    m_sim.RunProgram();
    StopWhileHeld(m_sim, gate);
    m_runner.AwaitFinished();
    Settle();

    EXPECT_TRUE(stateInMacro & BackEnd::StateDeferredBreak);
    EXPECT_FALSE(stateInMacro & BackEnd::StateBreak);
    EXPECT_EQ(m_sim.GetTicks(), 20) << "both moves ran to their ends";
    AxisVector p;
    m_sim.GetActualPosition(p);
    ExpectAt(p, 1, 1, 0);
    EXPECT_FALSE(m_sim.GetState() & (BackEnd::StateDeferredBreak | BackEnd::StateBusy));
}

class PauseTest : public SimulationTest, public ::testing::WithParamInterface<bool> {};

TEST_P(PauseTest, M0WaitsForResumeOrStop)
{
    const bool resume = GetParam();
    // Deferring stops must not keep a paused program alive.
    m_state.SetModeBit(MsbStopDeferred, true);
    Gate gate;
    int pausedState = 0;
    int64_t lastNow = m_clock.now.load();
    int64_t pausedStep = 0; // how long the paused program sleeps before it looks for a stop
    m_clock.hook = [&](int) {
        const int st = m_sim.GetState();
        const int64_t now = m_clock.now.load();
        if ((st & BackEnd::StatePaused) && pausedState == 0) {
            pausedState = st;
            pausedStep = now - lastNow;
            gate.Hold();
        }
        lastNow = now;
    };
    m_runner.script = [](FrontEnd& s) {
        s.AddLine(SimVec(1, 0, 0), 10, false, nullptr, false);
        s.AddCmd(Cmd('M', 0));
        s.AddLine(SimVec(2, 0, 0), 10, false, nullptr, false);
    };
    m_sim.RunProgram();
    gate.AwaitHeld();
    std::thread t = PostAsync([&] {
        if (resume)
            m_sim.Resume();
        else
            m_sim.Stop();
    });
    gate.Release();
    t.join();
    m_runner.AwaitFinished();
    Settle();

    EXPECT_TRUE(pausedState & BackEnd::StatePaused);
    EXPECT_FALSE(pausedState & BackEnd::StateBusy);
    EXPECT_LE(pausedStep, Simulation::TickMicros);
    AxisVector p;
    m_sim.GetActualPosition(p);
    if (resume) {
        EXPECT_EQ(m_runner.errorCode.load(), 0);
        ExpectAt(p, 2, 0, 0);
        EXPECT_TRUE(m_sim.GetState() & BackEnd::StateEndedOk);
    } else {
        EXPECT_EQ(m_runner.errorCode.load(), CodeNumber(ErrorCode::UserBreak));
        ExpectAt(p, 1, 0, 0);
        EXPECT_FALSE(m_sim.GetState() & BackEnd::StateEndedOk);
    }
    EXPECT_FALSE(m_sim.GetState() & (BackEnd::StatePaused | BackEnd::StateBusy));
}

INSTANTIATE_TEST_SUITE_P(ResumeOrStop, PauseTest, ::testing::Bool());

TEST_F(SimulationTest, MotionCommandsWhileBusyAreIgnored)
{
    Gate gate;
    m_clock.hook = [&](int sleep) {
        if (sleep == 2 || sleep == 4 || sleep == 6)
            gate.Hold();
    };
    int cursorAtEnd = 0;
    m_runner.script = [&](FrontEnd& s) {
        s.SetLine(7);
        s.AddLine(SimVec(1, 0, 0), 10, false, nullptr, false);
        cursorAtEnd = m_sim.GetCursor();
    };
    m_sim.RunProgram();
    const std::function<void()> commands[] = {
        [&] { m_sim.RunProgram(); },
        [&] { m_sim.Jog({.axis = 1, .positive = true, .step = 5.0, .feed = 10.0}); },
        [&] { m_sim.MoveTo(SimVec(0, 0, 50), 0, 10, true); },
    };
    for (const auto& command : commands) {
        gate.AwaitHeld();
        std::thread t = PostAsync(command);
        gate.Release();
        t.join(); // answered while the run goes on
    }
    m_runner.AwaitFinished();
    Settle();
    EXPECT_EQ(m_runner.runs.load(), 1);
    EXPECT_EQ(cursorAtEnd, 7); // the refused jog and move left the program's line alone
    AxisVector p;
    m_sim.GetActualPosition(p);
    ExpectAt(p, 1, 0, 0);
    EXPECT_EQ(m_sim.GetTicks(), 10);
    // An accepted jog runs outside any program line.
    m_sim.Jog({.axis = 1, .positive = true, .step = 1.0, .feed = 10.0});
    Settle();
    EXPECT_EQ(m_sim.GetCursor(), 0);
}

TEST_F(SimulationTest, ExceptionOfTheRunEndsItAndKeepsTheWorker)
{
    RunToEnd([](FrontEnd&) { throw std::runtime_error("out of memory"); });
    EXPECT_TRUE(m_sim.GetState() & BackEnd::StateEndedError);
    RunToEnd([](FrontEnd& s) { s.AddLine(SimVec(1, 0, 0), 10, false, nullptr, false); });
    AxisVector p;
    m_sim.GetActualPosition(p);
    ExpectAt(p, 1, 0, 0);
    EXPECT_TRUE(m_sim.GetState() & BackEnd::StateEndedOk);
}

TEST_F(SimulationTest, MdiTextReachesTheRunner)
{
    std::string seen;
    m_runner.mdiScript = [&](FrontEnd& s, const std::string& text) {
        seen = text;
        s.AddLine(SimVec(0, 0, 1), 10, false, nullptr, false);
    };
    m_sim.RunMdi("G1 Z1 F600");
    m_runner.AwaitFinished();
    Settle();
    EXPECT_EQ(seen, "G1 Z1 F600");
    AxisVector p;
    m_sim.GetActualPosition(p);
    ExpectAt(p, 0, 0, 1);
}

TEST_F(SimulationTest, ContinuousJogStopsAtTheSoftLimit)
{
    m_sim.Jog({.axis = 0, .positive = true});
    Settle();
    AxisVector p;
    m_sim.GetActualPosition(p);
    ExpectAt(p, 50, 0, 0);
    // Refused at the limit: nothing moves.
    const int64_t ticks = m_sim.GetTicks();
    m_sim.Jog({.axis = 0, .positive = true});
    Settle();
    m_sim.GetActualPosition(p);
    ExpectAt(p, 50, 0, 0);
    EXPECT_EQ(m_sim.GetTicks(), ticks);
    // A step jog back moves by the step.
    m_sim.Jog({.axis = 0, .positive = false, .step = 2.0, .feed = 10.0});
    Settle();
    m_sim.GetActualPosition(p);
    ExpectAt(p, 48, 0, 0);
}

TEST_F(SimulationTest, JogStopsInFrontOfTheKeepOutAreaAndIsThenRefused)
{
    MessageListStore& messages = m_context.Messages();
    m_context.Settings().EditGeneralSettings([&](GeneralSettings& s) {
        s.AtcHasKeepout = true;
        s.AtcKeepoutMin = XyzVector(20, -10, -50);
        s.AtcKeepoutMax = XyzVector(30, 10, 10);
    });

    m_sim.Jog({.axis = 0, .positive = true});
    Settle();
    AxisVector p;
    m_sim.GetActualPosition(p);
    ExpectAt(p, 20, 0, 0);
    EXPECT_EQ(messages.Count(), 0);

    const int64_t ticks = m_sim.GetTicks();
    m_sim.Jog({.axis = 0, .positive = true});
    Settle();
    m_sim.GetActualPosition(p);
    ExpectAt(p, 20, 0, 0);
    EXPECT_EQ(m_sim.GetTicks(), ticks);
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_EQ(messages.ItemText(0), Error_t(-1062).GetText());
    EXPECT_FALSE(m_sim.IsBusy());
}

TEST_F(SimulationTest, StopEndsAJogSilently)
{
    Gate gate;
    m_clock.hook = [&](int sleep) {
        if (sleep == 10)
            gate.Hold();
    };
    m_sim.Jog({.axis = 1, .positive = true, .feed = 10.0});
    gate.AwaitHeld();
    std::thread t = PostAsync([&] { m_sim.Stop(); });
    gate.Release();
    t.join();
    Settle();
    AxisVector p;
    m_sim.GetActualPosition(p);
    EXPECT_NEAR(p[1], 0.9, 1e-9); // the position of the tenth tick
    EXPECT_FALSE(m_sim.IsBusy());
    EXPECT_EQ(m_sim.GetActualFeed(), 0.0);
}

TEST_F(SimulationTest, PositioningMoveLiftsTravelsAndLowers)
{
    std::vector<AxisVector> corners;
    AxisVector last;
    RunToEnd([](FrontEnd&) {});
    m_sim.SetPosition(SimVec(0, 0, 0));
    m_clock.hook = [&](int) {
        AxisVector p;
        m_sim.GetActualPosition(p);
        last = p;
    };
    m_sim.MoveTo(SimVec(10, 20, -5), 30, 50, false);
    Settle();
    AxisVector p;
    m_sim.GetActualPosition(p);
    ExpectAt(p, 10, 20, -5);
    // Up 30, across 22.36 at Z 30, down 35: 87.36 mm at 50 mm/s.
    EXPECT_NEAR(m_sim.GetTicks() * Simulation::TickSeconds, (30 + std::hypot(10.0, 20.0) + 35) / 50,
                3 * Simulation::TickSeconds);
}

// Every field of a jog or positioning request reaches the worker: the end
// point shows axes, directions, step, snap and the direct flag, the time the feed.
TEST_F(SimulationTest, JogAndPositioningRequestsArriveWithEveryField)
{
    struct Case {
        const char* name;
        AxisVector start;
        std::function<void(Simulation&)> post;
        AxisVector end;
        double seconds;
    };
    const Case cases[] = {
        {"one axis", SimVec(0, 0, 0),
         [](Simulation& s) { s.Jog({.axis = 1, .positive = false, .step = 2, .feed = 10}); }, SimVec(0, -2, 0), 0.2},
        {"Jog leaves the second axis alone", SimVec(0, 0, 0),
         [](Simulation& s) { s.Jog({.axis = 0, .positive = false, .axis2 = 1, .step = 3, .feed = 30}); },
         SimVec(-3, 0, 0), 0.1},
        {"two axes", SimVec(0, 0, 0),
         [](Simulation& s) {
             s.JogTwoAxes({.axis = 0, .positive = true, .axis2 = 2, .positive2 = false, .step = 3, .feed = 10});
         },
         SimVec(3, 0, -3), std::hypot(3.0, 3.0) / 10},
        {"two axes snapped to the step", SimVec(0.4, 0.4, 0),
         [](Simulation& s) { s.JogTwoAxes({.axis = 0, .axis2 = 1, .step = 1, .feed = 10, .snap = true}); },
         SimVec(1, 1, 0), std::hypot(0.6, 0.6) / 10},
        {"direct positioning", SimVec(0, 0, 0), [](Simulation& s) { s.MoveTo(SimVec(10, 0, 0), 30, 50, true); },
         SimVec(10, 0, 0), 10.0 / 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_sim.SetPosition(c.start);
        const int64_t ticks = m_sim.GetTicks();
        c.post(m_sim);
        Settle();
        AxisVector p;
        m_sim.GetActualPosition(p);
        ExpectAt(p, c.end[0], c.end[1], c.end[2]);
        EXPECT_NEAR(static_cast<double>(m_sim.GetTicks() - ticks) * Simulation::TickSeconds, c.seconds,
                    2 * Simulation::TickSeconds);
    }
}

TEST_F(SimulationTest, StateCommandsSetSpindleAndReference)
{
    m_context.Settings().EditAxisParameters([&](AxisParameters& p) {
        p.Axis[0].HomeSwitchMode = 1;
        p.Axis[1].HomeSwitchMode = 2;
    });
    m_sim.SetMaxRpm(10000);
    RunToEnd([](FrontEnd& s) {
        s.AddLine(SimVec(5, 5, 5), -1, true, nullptr, false);
        s.AddCmd(Cmd('S', -1, 12000));
        s.AddCmd(Cmd('M', 4));
        s.AddCmd(Cmd('G', 74, 3)); // X and Y
    });
    EXPECT_DOUBLE_EQ(m_sim.GetProgrammedS(), 10000);
    EXPECT_DOUBLE_EQ(m_sim.GetSpindleSpeed(), -10000);
    m_sim.SetSpindleOverride(150);
    EXPECT_DOUBLE_EQ(m_sim.GetSpindleOverride(), 100);
    AxisVector p;
    m_sim.GetActualPosition(p);
    ExpectAt(p, -100, 100, 5);
    EXPECT_TRUE(m_state.GetModeBit(MsbSpindleCcw));
}

TEST_F(SimulationTest, MoveShorterThanTheToleranceChangesNothing)
{
    RunToEnd([](FrontEnd& s) {
        s.SetLine(7);
        s.AddLine(SimVec(0.0001, 0, 0), 10, false, nullptr, false);
    });
    EXPECT_EQ(m_sim.GetTicks(), 0);
    EXPECT_EQ(m_state.GetCurrLine(), 0);
    ExpectAt(m_state.GetCurrPos(), 0, 0, 0);
}

TEST_F(SimulationTest, ArcOutsideTheSoftLimitsEndsTheRunWithItsError)
{
    // The half circle ends at X 60, beyond the limit of 50.
    RunToEnd([](FrontEnd& s) { s.AddArc(SimVec(60, 0, 0), XyzVector(30, 0, 0), 10, 2, true); });
    EXPECT_EQ(m_runner.errorCode.load(), -1052);
    EXPECT_EQ(m_sim.GetTicks(), 0);
    EXPECT_TRUE(m_sim.GetState() & BackEnd::StateEndedError);
}

// Inputs 1..3 (all on) and outputs 10..11 are mapped, the rest are not.
class MappedSignals {
public:
    MappedSignals()
    {
        for (int n = 1; n <= 3; ++n)
            EXPECT_TRUE(mapping.AssignInput(n, IoPin::NetPin(n), false, ""));
        for (int n = 10; n <= 11; ++n)
            EXPECT_TRUE(mapping.AssignOutput(n, IoPin::ModbusBit(1, n, 0), ""));
        mapping.Publish();
        states.SetInput(1, true);
        states.SetInput(2, true);
        states.SetInput(3, true);
    }
    IoMapping mapping;
    MappedSignalStates states{mapping};
};

TEST_F(SimulationTest, DirectCallsReadAndSetSignalsAndTorchHeight)
{
    MappedSignals signals;
    m_sim.SetSignals(&signals.states);
    EXPECT_FALSE(m_sim.GetInput(Simulation::EStopInput)); // mapped and on, but never an emergency stop here
    EXPECT_TRUE(m_sim.GetInput(2));
    EXPECT_FALSE(m_sim.GetInput(3 + 1));
    m_sim.SetSignal(11, true);
    m_sim.SetSignal(12, true); // not mapped: ignored
    ASSERT_NE(signals.states.GetOutput(11), nullptr);
    EXPECT_TRUE(*signals.states.GetOutput(11));
    EXPECT_TRUE(m_sim.GetOutputState(11));
    EXPECT_FALSE(m_sim.GetOutputState(12));
    EXPECT_EQ(m_sim.GetEStopState(), -1);
    EXPECT_DOUBLE_EQ(m_sim.GetFeedOverride(), 100.0);

    m_sim.SetThc(true); // served on the worker: the arc-OK bit of the machine state
    EXPECT_TRUE(m_state.GetModeBit(MsbArcOk));
    EXPECT_TRUE(m_sim.Thc().GetArcOk());
    m_sim.SetThc(false);
    EXPECT_FALSE(m_state.GetModeBit(MsbArcOk));
}

TEST_F(SimulationTest, ConditionsReadTheSignalsAndPositionOfTheActiveBackEnd)
{
    MappedSignals signals;
    m_sim.SetSignals(&signals.states);
    Condition input2On;
    input2On.AddSignalTerm(0, 2, 1);
    Condition output10On;
    output10On.AddSignalTerm(1, 10, 1);

    const ActiveBackEndSignals noSignals(nullptr);
    const ActiveBackEndPosition noPosition(nullptr);
    EXPECT_FALSE(input2On.Evaluate(m_state, &noSignals)) << "no back-end: every signal reads off";
    EXPECT_EQ(noPosition.GetActualPosition(), AxisVector());
    const ActiveBackEndSignals conditionSignals(&m_sim);
    const ActiveBackEndPosition positionSource(&m_sim);
    EXPECT_TRUE(input2On.Evaluate(m_state, &conditionSignals));
    EXPECT_FALSE(output10On.Evaluate(m_state, &conditionSignals));
    m_sim.SetSignal(10, true);
    EXPECT_TRUE(output10On.Evaluate(m_state, &conditionSignals));
    m_sim.SetPosition(SimVec(3, 4, -5));
    EXPECT_EQ(positionSource.GetActualPosition(), SimVec(3, 4, -5));
}

TEST_F(SimulationTest, FeedMoveWithoutFeedOrKnifeArcOutsideXyEndsTheRun)
{
    RunToEnd([](FrontEnd& s) { s.AddLine(SimVec(5, 0, 0), 0.0, false, nullptr, false); });
    EXPECT_EQ(m_runner.errorCode.load(), -1041);
    EXPECT_EQ(m_sim.GetTicks(), 0);
    // A rapid on an axis without a velocity would never end either.
    m_context.Settings().EditAxisParameters([&](AxisParameters& p) { p.Axis[0].MaxVelocity = 0; });
    RunToEnd([](FrontEnd& s) { s.AddLine(SimVec(5, 0, 0), -1.0, true, nullptr, false); });
    EXPECT_EQ(m_runner.errorCode.load(), -1041);
    RunToEnd([](FrontEnd& s) { s.AddLine(SimVec(5, 5, 0), 10.0, false, nullptr, false); });
    EXPECT_EQ(m_runner.errorCode.load(), -1041);
    m_context.Settings().EditAxisParameters([&](AxisParameters& p) { p.Axis[0].MaxVelocity = 100; });
    EXPECT_EQ(m_sim.GetTicks(), 0);

    m_state.SetTangentialMode(true);
    RunToEnd([](FrontEnd& s) { s.AddArc(SimVec(0, 0, -10), XyzVector(0, 0, -5), 10, 0, true); });
    m_state.SetTangentialMode(false);
    EXPECT_EQ(m_runner.errorCode.load(), -1117);
    AxisVector p;
    m_sim.GetActualPosition(p);
    ExpectAt(p, 0, 0, 0);
}

} // namespace

namespace {

// Homing as on the real machine: each axis goes where its homing mode puts
// it, Z first, at the homing speed, and the machine is homed once all are.
TEST_F(SimulationTest, HomingMovesZFirstToTheHomePositionsAndMarksTheMachineHomed)
{
    m_context.Settings().EditAxisParameters([](AxisParameters& p) {
        p.Axis[0].HomeSwitchMode = 1; // to the minimum
        p.Axis[1].HomeSwitchMode = 3; // to the home switch position
        p.Axis[1].HomePosition = 20;
        p.Axis[2].HomeSwitchMode = 2; // to the maximum
        for (int c = 0; c < 3; ++c)
            p.Axis[c].RefVelocity = c == 2 ? 5 : 10;
    });
    m_sim.SetPosition(SimVec(10, 10, 10));

    m_sim.Home(1 << 0);
    Settle();
    AxisVector p;
    m_sim.GetActualPosition(p);
    ExpectAt(p, -100, 10, 10);
    EXPECT_EQ(m_sim.GetHomedMask(), 1);
    EXPECT_FALSE(m_state.GetModeBit(MsbAllHomed)) << "Y and Z are not homed yet";

    m_sim.SetPosition(SimVec(10, 10, 10));
    const int64_t before = m_sim.GetTicks();
    m_sim.Home(-1);
    Settle();
    m_sim.GetActualPosition(p);
    ExpectAt(p, -100, 20, 100);
    EXPECT_EQ(m_sim.GetHomedMask(), 7);
    EXPECT_TRUE(m_state.GetModeBit(MsbAllHomed));
    // Z alone first (90 mm at 5 mm/s), then X and Y together at 10 mm/s.
    const double seconds = 90.0 / 5 + std::hypot(110.0, 10.0) / 10;
    EXPECT_NEAR(static_cast<double>(m_sim.GetTicks() - before), seconds / Simulation::TickSeconds, 3);
}

} // namespace
