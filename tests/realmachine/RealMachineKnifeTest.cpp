#include "realmachine/RealMachine.h"

#include "app/AppContext.h"
#include "coordinates/Transformation.h"
#include "foundation/XyzVector.h"
#include "interpreter/StateCmd.h"
#include "parameters/GeneralSettings.h"
#include "parameters/SettingsStore.h"
#include "realmachine/MachineRig.h"
#include "realmachine/StreamingMachine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr double KnifeCountsPerMm = StreamingMachine::CountsPerMm; // and per degree of C
constexpr int C = 5;
constexpr int XY = 2;
// The knife turns at most 360 °/s: 1.8 ° a tick.
constexpr int32_t MostKnifeCountsPerTick = 1800;

AxisVector Point(double x, double y, double c)
{
    AxisVector v;
    v[0] = x;
    v[1] = y;
    v[C] = c;
    return v;
}

double Degrees(double radians)
{
    return radians * 180.0 / std::numbers::pi;
}

// A knife cutter on the fake controller: X, Y, Z and the knife on C.
class RealMachineKnifeTest : public ::testing::Test {
protected:
    std::unique_ptr<Rig> MakeRig(double stopAngle)
    {
        StreamingMachine::Configure(m_context, -1000, 1000, false, true);
        m_context.Settings().EditGeneralSettings([&](GeneralSettings& g) { g.TanStopAngle = stopAngle; });
        auto rig = std::make_unique<Rig>();
        rig->state.SetTangentialMode(true);
        return rig;
    }
    // The positions sent since `from`.
    static std::vector<FakeMotionModule::Sent> SentSince(Rig& rig, size_t from)
    {
        const auto sent = rig.m_module.GetSent();
        return {sent.begin() + static_cast<std::ptrdiff_t>(std::min(from, sent.size())), sent.end()};
    }

    AppContext m_context;
};

} // namespace

// Along an arc the knife points along the path at every position: the arc's
// angle there plus 90 ° (counter-clockwise) or minus 90 ° (clockwise), and it
// turns through the sweep in the direction of the arc, never round the other way.
TEST_F(RealMachineKnifeTest, TheKnifeFollowsTheTangentAlongArcs)
{
    struct Case {
        const char* name;
        double startDeg; // of the start point around the centre
        double sweepDeg; // signed: positive counter-clockwise
    };
    const Case cases[] = {
        {"quarter, counter-clockwise", 0, 90},        {"quarter, clockwise", 90, -90},
        {"three quarters across 0 °", 180, 270},      {"half, clockwise across 0 °", 45, -180},
        {"short arc in the third quadrant", 200, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto rig = MakeRig(0.0); // no smoothing: the knife is exact
        const double r = 5.0;
        const XyzVector centre(10, 10, 0);
        const bool clockwise = c.sweepDeg < 0;
        const double a0 = c.startDeg * std::numbers::pi / 180.0;
        const double a1 = (c.startDeg + c.sweepDeg) * std::numbers::pi / 180.0;
        const double tangent = clockwise ? -90.0 : 90.0;
        const double startC = std::remainder(c.startDeg + tangent, 360.0);
        const AxisVector start = Point(centre.x + r * std::cos(a0), centre.y + r * std::sin(a0), startC);
        const AxisVector end = Point(centre.x + r * std::cos(a1), centre.y + r * std::sin(a1), startC);
        rig->Run([&](FrontEnd& f) { f.AddLine(start, -1, true, nullptr, false); });
        const size_t before = rig->m_module.GetSent().size();
        const int32_t knifeAtStart = rig->m_module.GetCounts()[C];
        rig->Run([&](FrontEnd& f) { f.AddArc(end, centre, 20, XY, clockwise); });
        EXPECT_EQ(rig->runner.errorCode.load(), 0);

        const auto sent = SentSince(*rig, before);
        ASSERT_GT(sent.size(), 10u);
        int32_t previous = knifeAtStart;
        for (const auto& s : sent) {
            const double x = s.counts[0] / KnifeCountsPerMm - centre.x;
            const double y = s.counts[1] / KnifeCountsPerMm - centre.y;
            const double along = Degrees(std::atan2(y, x)) + tangent;
            const double knife = s.counts[C] / KnifeCountsPerMm;
            ASSERT_NEAR(std::remainder(knife - along, 360.0), 0.0, 0.05) << s.counts[0] << " " << s.counts[1];
            // One tick of the arc turns the knife by at most a few degrees, in the arc's sense.
            const int32_t turn = s.counts[C] - previous;
            EXPECT_LE(std::abs(turn), 3000);
            EXPECT_GE(clockwise ? -turn : turn, 0);
            previous = s.counts[C];
        }
        EXPECT_EQ(rig->m_module.GetCounts()[C] - knifeAtStart, std::lround(c.sweepDeg * KnifeCountsPerMm));
    }
}

// Two tangential cuts meeting at a corner: with a stop angle the knife's turn
// is spread over ticks it can follow, the path itself is not changed and the
// motion ends where it was programmed; without one the knife turns in one tick.
// (A turn beyond the stop angle gets a move of its own from the interpreter.)
TEST_F(RealMachineKnifeTest, AKnifeTurnAtACornerIsSpreadWithinTheKnifesSpeed)
{
    struct Case {
        const char* name;
        double stopAngle;
        double firstC;  // knife angle of the first cut
        double secondC; // of the second
        int32_t turn;   // counts the knife turns at the corner
    };
    const Case cases[] = {
        {"turn within the stop angle, smoothed", 30, 0, 25, 25000},
        {"short way across 0 °, smoothed", 30, 10, 350, -20000},
        {"turn at the stop angle, smoothed", 30, 90, 120, 30000},
        {"turn within the stop angle, unsmoothed", 0, 0, 25, 25000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto rig = MakeRig(c.stopAngle);
        rig->Run([&](FrontEnd& f) { f.AddLine(Point(0, 0, c.firstC), -1, true, nullptr, false); });
        const size_t before = rig->m_module.GetSent().size();
        const int32_t knifeAtStart = rig->m_module.GetCounts()[C];
        rig->Run([&](FrontEnd& f) {
            f.AddLine(Point(10, 0, c.firstC), 20, false, nullptr, false);
            f.AddLine(Point(10, 10, c.secondC), 20, false, nullptr, false);
        });
        EXPECT_EQ(rig->runner.errorCode.load(), 0);
        const auto sent = SentSince(*rig, before);
        ASSERT_GT(sent.size(), 50u);
        int32_t previous = knifeAtStart;
        int32_t steepest = 0;
        for (const auto& s : sent) {
            // On the two cuts, one count at most off.
            const bool onFirst = s.counts[1] == 0 && s.counts[0] >= 0 && s.counts[0] <= 10000;
            const bool onSecond = s.counts[0] == 10000 && s.counts[1] >= 0 && s.counts[1] <= 10000;
            EXPECT_TRUE(onFirst || onSecond) << s.counts[0] << " " << s.counts[1];
            steepest = std::max(steepest, std::abs(s.counts[C] - previous));
            previous = s.counts[C];
        }
        if (c.stopAngle > 0)
            EXPECT_LE(steepest, MostKnifeCountsPerTick);
        else
            EXPECT_EQ(steepest, std::abs(c.turn));
        const auto counts = rig->m_module.GetCounts();
        EXPECT_EQ(counts[0], 10000);
        EXPECT_EQ(counts[1], 10000);
        EXPECT_EQ(counts[C] - knifeAtStart, c.turn);
    }
}

// When a tangential cut ends, the knife filter still holds its last ticks:
// the velocity stays the cut's until they have gone out, rather than being
// lowered for the short rest to the end point, which would slow all of them.
TEST_F(RealMachineKnifeTest, ATangentialCutRunsAtItsVelocityToItsEnd)
{
    auto rig = MakeRig(30.0);
    rig->Run([&](FrontEnd& f) { f.AddLine(Point(0, 0, 0), -1, true, nullptr, false); });
    const size_t before = rig->m_module.GetCommands().size();
    // Whole ticks and a rest of a fraction of one.
    const double length = 10.075;
    rig->Run([&](FrontEnd& f) { f.AddLine(Point(length, 0, 0), 20, false, nullptr, false); });
    EXPECT_EQ(rig->runner.errorCode.load(), 0);
    EXPECT_EQ(rig->m_module.GetCounts()[0], std::lround(length * KnifeCountsPerMm));

    const auto commands = rig->m_module.GetCommands();
    std::vector<double> velocities;
    for (size_t i = before; i < commands.size(); ++i)
        if (commands[i].rfind("Velocity ", 0) == 0)
            velocities.push_back(std::stod(commands[i].substr(9)));
    ASSERT_FALSE(velocities.empty());
    const double cut = *std::max_element(velocities.begin(), velocities.end());
    EXPECT_GT(cut, 0.0);
    for (const double v : velocities)
        EXPECT_TRUE(v == 0.0 || v == cut) << v << " during a cut at " << cut;
}

// Under a scaling that differs between X and Y an arc is an ellipse on the
// machine and is cut as chords. The knife turns with them: at every position it
// points along the path on the machine (the ellipse's tangent there), turning
// steadily in the arc's sense and the short way across 0 °.
TEST_F(RealMachineKnifeTest, TheKnifeFollowsTheChordsOfADistortedArc)
{
    struct Case {
        const char* name;
        double scaleX, scaleY;
        double startDeg; // of the start point around the centre
        double sweepDeg; // signed: positive counter-clockwise
    };
    const Case cases[] = {
        {"X doubled, quarter counter-clockwise", 2, 1, 0, 90},
        {"X doubled, quarter clockwise", 2, 1, 90, -90},
        {"Y halved, three quarters across 0 °", 1, 0.5, 180, 270},
        {"Y halved, half clockwise across 0 °", 1, 0.5, 45, -180},
        {"X doubled, short arc in the third quadrant", 2, 1, 200, 30},
    };
    constexpr double Radius = 20.0;
    const XyzVector centre(0, 0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto rig = MakeRig(0.0); // no smoothing: the knife is exact
        // A program's own G54 frame with the scaling.
        rig->state.SetCurrOffsetFromFile(1);
        rig->state.SetCurrTransLevel(false, true);
        ASSERT_TRUE(rig->state.GetActiveTrans()->SetScaling(c.scaleX, c.scaleY, 1, centre));
        ASSERT_TRUE(rig->state.GetActiveTrans()->IsDistorted());
        const bool clockwise = c.sweepDeg < 0;
        const double sense = clockwise ? -1.0 : 1.0;
        // The path's direction on the machine at the arc's angle a (degrees).
        const auto tangentAt = [&](double a) {
            const double t = a * std::numbers::pi / 180.0;
            return Degrees(std::atan2(sense * c.scaleY * std::cos(t), -sense * c.scaleX * std::sin(t)));
        };
        const double a0 = c.startDeg * std::numbers::pi / 180.0;
        const double a1 = (c.startDeg + c.sweepDeg) * std::numbers::pi / 180.0;
        const AxisVector start = Point(Radius * std::cos(a0), Radius * std::sin(a0), tangentAt(c.startDeg));
        const AxisVector end = Point(Radius * std::cos(a1), Radius * std::sin(a1), tangentAt(c.startDeg));
        size_t before = 0;
        int32_t knifeAtStart = 0;
        rig->Run([&](FrontEnd& f) {
            StateCmd ownFrames('G', 69);
            ownFrames.flag = false;
            f.AddCmd(ownFrames);
            f.AddLine(start, -1, true, nullptr, false);
            f.WaitForMachine();
            before = rig->m_module.GetSent().size();
            knifeAtStart = rig->m_module.GetCounts()[C];
            f.AddArc(end, centre, 10, XY, clockwise);
        });
        EXPECT_EQ(rig->runner.errorCode.load(), 0);
        EXPECT_EQ(rig->m_module.GetCounts()[0], std::lround(c.scaleX * Radius * std::cos(a1) * KnifeCountsPerMm));
        EXPECT_EQ(rig->m_module.GetCounts()[1], std::lround(c.scaleY * Radius * std::sin(a1) * KnifeCountsPerMm));

        const auto sent = SentSince(*rig, before);
        ASSERT_GT(sent.size(), 100u);
        int32_t previous = knifeAtStart;
        double turned = 0.0;
        for (const auto& s : sent) {
            // The arc's angle of this position, back through the scaling.
            const double x = s.counts[0] / KnifeCountsPerMm / c.scaleX;
            const double y = s.counts[1] / KnifeCountsPerMm / c.scaleY;
            const double along = tangentAt(Degrees(std::atan2(y, x)));
            const double knife = s.counts[C] / KnifeCountsPerMm;
            // A chord turns the knife by well under a degree here.
            ASSERT_NEAR(std::remainder(knife - along, 360.0), 0.0, 1.0) << s.counts[0] << " " << s.counts[1];
            const int32_t turn = s.counts[C] - previous;
            EXPECT_LE(std::abs(turn), 1000);
            EXPECT_GE(sense * turn, 0);
            turned += turn / KnifeCountsPerMm;
            previous = s.counts[C];
        }
        // From tangent to tangent in the arc's sense, never a whole turn more.
        const double turn = tangentAt(c.startDeg + c.sweepDeg) - tangentAt(c.startDeg);
        EXPECT_NEAR(turned, c.sweepDeg + std::remainder(turn - c.sweepDeg, 360.0), 1.0);
    }
}
