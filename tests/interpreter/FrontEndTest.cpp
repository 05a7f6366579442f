/*
 * Checks how a jog target and its feed are computed, and when torch height control counts as
 * active. The jog tests go through JogTest::Jog, which hands a position, direction, step and feed
 * to ComputeJogStep; the target comes back as the result, the feed in m_lastFeed, and a refusal as
 * a text in m_messages. The expected numbers rest on the limits and speeds that
 * GeometryFixture::SetUp stores. The last test needs no machine settings and drives a ThcState
 * against a MachineState of its own.
 */
#include <cmath>

#include "GeometryFixture.h"
#include "interpreter/MachineStateBit.h"
#include "support/RecordingStage.h"

namespace {

class JogTest : public GeometryFixture {
protected:
    // The base class stores the axis limits and speeds first; the stage then gets the state whose
    // soft limit switch the tests turn on and off.
    void SetUp() override
    {
        GeometryFixture::SetUp();
        m_stage.SetMachineState(&m_state);
        m_state.EnableSoftLimits(true);
    }

    // A step of 0 asks for a continuous jog, and a feed of 0 or less for the fastest one allowed.
    // ComputeJogStep overwrites m_lastFeed with the feed it settled on.
    AxisVector Jog(const AxisVector& from, const AxisVector& dir, double step, bool snap, double feed = 0.0)
    {
        m_lastFeed = feed;
        return m_stage.ComputeJogStep(from, dir, m_lastFeed, step, snap);
    }

    // Holds a pointer to m_state. As a member of the derived class it is destroyed first, so the
    // pointer does not outlive the state.
    RecordingStage m_stage;
    double m_lastFeed = 0.0;
};

TEST_F(JogTest, SnappedStepJogsEndOnTheNextMultipleBeyondThePosition)
{
    struct Case {
        double from, dir, step, to;
    };
    const Case cases[] = {
        {10.3, 1, 1, 11},      {10.7, 1, 1, 11},        {11.0, 1, 1, 12},    {10.3, -1, 1, 10}, {10.7, -1, 1, 10},
        {11.0, -1, 1, 10},     {11.0004, 1, 1, 12},     {10.9996, 1, 1, 12}, // within tol of a multiple counts as on it
        {10.3, 1, 0.25, 10.5}, {10.3, -1, 0.25, 10.25},
    };
    for (const Case& c : cases) {
        const AxisVector to = Jog(Axes(c.from, 50, -10), Axes(c.dir, 0, 0), c.step, true);
        EXPECT_NEAR(to[0], c.to, 1e-9) << c.from << " by " << c.dir * c.step;
        // Y has direction 0, so snapping must leave it where it is.
        EXPECT_DOUBLE_EQ(to[1], 50);
    }
    // Without snap the step is taken as it is.
    EXPECT_NEAR(Jog(Axes(10.3, 50, -10), Axes(1, 0, 0), 1, false)[0], 11.3, 1e-9);
}

TEST_F(JogTest, ContinuousJogRunsToTheSoftLimitOrIsRefusedAtIt)
{
    AxisVector to = Jog(Axes(40, 50, -10), Axes(1, 0, 0), 0, false);
    EXPECT_DOUBLE_EQ(to[0], 100);
    EXPECT_DOUBLE_EQ(m_lastFeed, 10) << "fastest allowed for X";
    EXPECT_EQ(m_messages.Count(), 0);

    // The first axis to reach its limit ends a two-axis jog: Y has 150 left, X 60.
    to = Jog(Axes(40, 50, -10), Axes(1, 1, 0), 0, false);
    EXPECT_DOUBLE_EQ(to[0], 100);
    EXPECT_DOUBLE_EQ(to[1], 110);

    // At 99.9996 the distance left is 0.0004, less than the tolerance of 0.0005, so X counts as
    // being at its limit and the position comes back unchanged.
    const AxisVector near = Axes(100 - 0.0004, 50, -10);
    to = Jog(near, Axes(1, 0, 0), 0, false);
    EXPECT_EQ(to[0], near[0]);
    ASSERT_EQ(m_messages.Count(), 1);
    EXPECT_EQ(m_messages.ItemText(0), "Position is at/behind upper(2) soft limit of axis X = 100.0");

    m_state.EnableSoftLimits(false);
    // Without soft limits nothing bounds the jog, so the target is set by time: 3600 seconds at 10
    // units per second.
    to = Jog(Axes(40, 50, -10), Axes(-1, 0, 0), 0, false);
    EXPECT_DOUBLE_EQ(to[0], 40 - 3600 * 10) << "one hour at the axis speed";
}

TEST_F(JogTest, StepJogsAreShortenedAtTheLimitAndRefusedBeyondIt)
{
    EXPECT_DOUBLE_EQ(Jog(Axes(98, 50, -10), Axes(1, 0, 0), 5, false)[0], 100);
    // Z may rise only to 0, so the step from -2 to 3 ends at 0.
    EXPECT_DOUBLE_EQ(Jog(Axes(10, 50, -2), Axes(0, 0, 1), 5, false)[2], 0);

    // Beyond the upper limit: refused towards it, allowed away from it.
    EXPECT_DOUBLE_EQ(Jog(Axes(101, 50, -10), Axes(1, 0, 0), 1, false)[0], 101);
    ASSERT_EQ(m_messages.Count(), 1);
    EXPECT_EQ(m_messages.ItemText(0), "Position is at/behind upper(2) soft limit of axis X = 100.0");
    EXPECT_DOUBLE_EQ(Jog(Axes(101, 50, -10), Axes(-1, 0, 0), 1, false)[0], 100);
    EXPECT_DOUBLE_EQ(Jog(Axes(50, -1, -10), Axes(0, -1, 0), 1, false)[1], -1);
    // Index 1 also shows that the jog away from the limit just before added no message.
    EXPECT_EQ(m_messages.ItemText(1), "Position is at/behind lower(2) soft limit of axis Y = 0.0");

    m_state.EnableSoftLimits(false);
    EXPECT_DOUBLE_EQ(Jog(Axes(98, 50, -10), Axes(1, 0, 0), 5, false)[0], 103);
}

// With the display in inch the limit is printed in inch beside the inch
// read-out; a rotary axis stays in degrees.
TEST_F(JogTest, TheSoftLimitIsPrintedInTheDisplaysUnit)
{
    const struct {
        bool inch;
        AxisVector from, dir;
        const char* text;
    } cases[] = {
        {false, Axes(101, 50, -10), Axes(1, 0, 0), "upper(2) soft limit of axis X = 100.0"},
        {true, Axes(101, 50, -10), Axes(1, 0, 0), "upper(2) soft limit of axis X = 3.937"},
        {true, Axes(50, 50, -51), Axes(0, 0, -1), "lower(2) soft limit of axis Z = -1.969"},
        {true, Axes(50, 50, -10, 361), Axes(0, 0, 0, 1), "upper(2) soft limit of axis A = 360.0"},
    };
    for (const auto& c : cases) {
        // Switches only the display unit; positions and limits stay in millimetres. The limit of
        // 100 is printed as 100 / 25.4 = 3.937 and -50 as -1.969.
        m_context.Settings().EditGeneralSettings([&](GeneralSettings& g) { g.DisplayInch = c.inch; });
        // Messages pile up over the cases, so each case looks only at the one it added.
        const int before = m_messages.Count();
        Jog(c.from, c.dir, 1, false);
        ASSERT_EQ(m_messages.Count(), before + 1) << c.text;
        EXPECT_EQ(m_messages.ItemText(before), std::string("Position is at/behind ") + c.text);
    }
}

TEST_F(JogTest, FeedIsClampedToTheAxesCapacity)
{
    struct Case {
        AxisVector dir;
        double feed, expected;
    };
    const Case cases[] = {
        {Axes(1, 0, 0), 0, 10},
        {Axes(1, 0, 0), -3, 10},
        {Axes(1, 0, 0), 50, 10},
        {Axes(1, 0, 0), 4, 4},
        {Axes(0, 1, 0), 0, 20},
        // X and Y together: 30 along the diagonal would drive X at 21.2; X's 10 caps it.
        {Axes(1, 1, 0), 0, 10 * std::sqrt(2.0)},
    };
    for (const Case& c : cases) {
        // The feed is measured along the path. At 45 degrees a feed of 14.14 moves X at 14.14 /
        // 1.414 = 10, its maximum, while Y could still go faster.
        Jog(Axes(40, 50, -10), c.dir, 1, false, c.feed);
        EXPECT_NEAR(m_lastFeed, c.expected, 1e-9) << c.feed;
    }
}

TEST_F(JogTest, DistortedTransformationSearchesTheLimitAlongTheWorkLine)
{
    // A program-level G54 that stretches X by two: moves stay straight, but the limit is searched in work space.
    m_state.SetCurrOffsetFromFile(1);
    m_state.SetCurrTransLevel(false, true);
    Transformation* t = m_state.GetActiveTrans();
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(t->SetScaling(2, 1, 1, XyzVector(0, 0, 0)));
    ASSERT_TRUE(t->IsDistorted());

    AxisVector to = Jog(Axes(40, 50, -10), Axes(1, 0, 0), 0, false);
    // The limit is found by a search, so the result is compared within twice the tolerance and not
    // exactly.
    EXPECT_NEAR(to[0], 100, 2 * Tol) << "continuous: up to the soft limit";
    EXPECT_DOUBLE_EQ(to[1], 50);
    to = Jog(Axes(40, 50, -10), Axes(1, 0, 0), 5, false);
    EXPECT_NEAR(to[0], 50, 1e-9) << "a step of 5 work units is 10 machine units";
    // Five work units would be 10 machine units and lead to 106, so the step is cut at 100.
    to = Jog(Axes(96, 50, -10), Axes(1, 0, 0), 5, false);
    EXPECT_NEAR(to[0], 100, 2 * Tol) << "shortened at the limit";
    EXPECT_EQ(m_messages.Count(), 0);

    to = Jog(Axes(100, 50, -10), Axes(1, 0, 0), 5, false);
    EXPECT_NEAR(to[0], 100, 2 * Tol) << "refused at the limit";
    ASSERT_EQ(m_messages.Count(), 1);
    EXPECT_EQ(m_messages.ItemText(0), "Position is at/behind upper(2) soft limit of axis X = 100.0");
    t->ClearScaling();
}

TEST(ThcStateTest, ActiveFollowsRequestAndArcOkOnlyWhileArmed)
{
    MachineState state("Thc");
    ThcState thc;
    thc.SetMachineState(&state);

    // The request is stored in the state bits although control cannot start yet, so the call
    // returns false.
    EXPECT_FALSE(thc.RequestOn());
    EXPECT_TRUE(state.GetModeBit(MsbThcRequested));
    EXPECT_FALSE(thc.IsActive());

    thc.Arm();
    EXPECT_TRUE(thc.SetArcOk(true));
    EXPECT_TRUE(thc.IsActive());
    EXPECT_TRUE(state.GetModeBit(MsbArcOk));
    EXPECT_FALSE(thc.TakeActivated()) << "only RequestOn raises the one-shot event";

    // Returns true because losing the arc ends control; the repeated call below changes nothing
    // and returns false.
    EXPECT_TRUE(thc.SetArcOk(false));
    EXPECT_FALSE(thc.IsActive());
    EXPECT_FALSE(thc.SetArcOk(false));

    // Arc already OK: the request itself activates, once.
    thc.SetArcOk(true);
    thc.RequestOff();
    EXPECT_FALSE(thc.IsActive());
    EXPECT_FALSE(state.GetModeBit(MsbThcRequested));
    EXPECT_FALSE(thc.GetArcOk());
    // No SetArcOk came after RequestOff, so the arc state must have been remembered even though
    // GetArcOk read false without a request.
    EXPECT_TRUE(thc.RequestOn());
    EXPECT_TRUE(thc.IsActive());
    EXPECT_FALSE(thc.RequestOn()) << "already active";
    // Taking the event also clears it, so the second call returns false.
    EXPECT_TRUE(thc.TakeActivated());
    EXPECT_FALSE(thc.TakeActivated());

    // Disarming ends control but keeps the latched arc-OK bit.
    thc.Disarm();
    EXPECT_FALSE(thc.IsActive());
    EXPECT_TRUE(thc.GetArcOk());
    EXPECT_FALSE(thc.SetArcOk(true)) << "not armed";
}

} // namespace
