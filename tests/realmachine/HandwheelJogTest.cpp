/*
 * Drives HandwheelJog directly, with no machine behind it, and checks the numbers it commands.
 * Each test starts a jog from a common X set-up, changed where needed, then feeds Cycle a wheel
 * count, the time of its last change, the sample's own time and the axis position. Time is what
 * these stamps say, in steps of Tick. Speed and feed-forward build on earlier cycles, so the order
 * of the calls matters.
 */
#include "realmachine/HandwheelJog.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double Step = 0.01;
constexpr int Tick = 100000; // 10 ms in 100 ns

// X only, steps of 0.01 mm, soft limits ±10 mm, a five-sample filter, a USB wheel.
HandwheelJog::Setup XSetup()
{
    HandwheelJog::Setup s;
    s.mask = 1;
    s.step = Step;
    s.dir[0] = Step;
    s.velocity = 50;
    s.acceleration = 1000;
    // back and fwd count wheel steps, while axisMin and axisMax are in millimetres: 1000 steps of
    // 0.01 mm are the same 10 mm.
    s.back = -1000;
    s.fwd = 1000;
    s.axisVmax[0] = 50;
    s.accStep[0] = 1000;
    s.axisMin[0] = -10;
    s.axisMax[0] = 10;
    s.filterLength = 5;
    s.usbWheel = true;
    s.positionAt = [](double pos) {
        AxisVector p;
        p[0] = pos * Step;
        return p;
    };
    return s;
}

bool AllFinite(const HandwheelJog::Command& c)
{
    for (int k = 0; k < AxisVector::Size; ++k)
        if (!std::isfinite(c.cmd[k]) || !std::isfinite(c.velocity[k]) || !std::isfinite(c.dest[k]))
            return false;
    return std::isfinite(c.ff) && std::isfinite(c.pos);
}

} // namespace

TEST(HandwheelJogTest, AStoppedWheelKeepsADecayingFeedForwardForFiveSamples)
{
    HandwheelJog jog;
    jog.Start(XSetup(), 0, 0, 0);
    int count = 0;
    int t = 0;
    for (int i = 0; i < 10; ++i) {
        count += 10;
        t += Tick;
        jog.Cycle(count, t, t, AxisVector());
    }
    t += Tick;
    // Turning at 10 counts per 10 ms: 10 mm/s.
    EXPECT_NEAR(jog.Cycle(count += 10, t, t, AxisVector()).ff, 10.0, 1e-9);
    // The change time stays at the last movement while the sample time runs on. The bound is one
    // step over the time at rest: 0.01 mm in 10 ms is 1 mm/s, in 50 ms 0.2 mm/s.
    for (int idle = 1; idle <= 5; ++idle) {
        t += Tick;
        const double ff = jog.Cycle(count, t - idle * Tick, t, AxisVector()).ff;
        EXPECT_GT(std::fabs(ff), 0.0) << idle;
        EXPECT_LE(std::fabs(ff), Step / (0.01 * idle) + 1e-12) << idle;
    }
    t += Tick;
    EXPECT_EQ(jog.Cycle(count, t - 6 * Tick, t, AxisVector()).ff, 0.0);
}

TEST(HandwheelJogTest, TheWheelPositionStopsOnWholeStepsInsideTheSoftLimits)
{
    HandwheelJog::Setup s = XSetup();
    // Limits between two steps must round inwards, to 12 and -7; rounding outwards would pass the
    // soft limit.
    s.fwd = 12.5;
    s.back = -7.5;
    HandwheelJog jog;
    jog.Start(s, 0, 0, 0);
    int t = 0;
    HandwheelJog::Command c;
    for (int i = 0; i < 20; ++i) {
        t += Tick;
        c = jog.Cycle(100 * (i + 1), t, t, AxisVector());
    }
    EXPECT_EQ(c.pos, 12.0);
    EXPECT_EQ(c.ff, 0.0);
    EXPECT_NEAR(c.dest[0], 12 * Step, 1e-12);
    for (int i = 0; i < 40; ++i) {
        t += Tick;
        c = jog.Cycle(2000 - 100 * (i + 1), t, t, AxisVector());
    }
    EXPECT_EQ(c.pos, -7.0);
}

TEST(HandwheelJogTest, NearASoftLimitTheSpeedKeepsToTheBrakingDistance)
{
    HandwheelJog::Setup s = XSetup();
    s.fwd = 1e6; // the wheel asks far beyond the axis limit
    HandwheelJog jog;
    jog.Start(s, 0, 0, 0);
    AxisVector at;
    at[0] = 9.9;
    const HandwheelJog::Command c = jog.Cycle(50000, Tick, Tick, at);
    // 0.1 mm is left before the limit at 10 mm: the root of 2 * 1000 * 0.1 is 14.14, times 0.7
    // about 9.9 mm/s, well under the 50 allowed.
    EXPECT_NEAR(c.velocity[0], 0.7 * std::sqrt(2.0 * 1000 * 0.1), 1e-9);
    EXPECT_EQ(c.fraction, std::lround(c.velocity[0] / 50 * 1073741824.0));
    EXPECT_NEAR(c.cmd[0], 1.28 * 50, 1e-9);
}

TEST(HandwheelJogTest, AccelerationSpeedAndMaskBoundTheVelocity)
{
    HandwheelJog::Setup s = XSetup();
    // The first cycle may gain only 10 mm/s; later ones climb until the axis's 25 holds, below the
    // jog's 50.
    s.accStep[0] = 10;
    s.axisVmax[0] = 25;
    s.dir[1] = Step; // a direction with Y in it, Y outside the mask
    s.axisVmax[1] = 50;
    s.accStep[1] = 1000;
    HandwheelJog jog;
    jog.Start(s, 0, 0, 0);
    HandwheelJog::Command c = jog.Cycle(3000, Tick, Tick, AxisVector());
    EXPECT_NEAR(c.velocity[0], 10.0, 1e-9);
    EXPECT_EQ(c.velocity[1], 0.0);
    for (int i = 2; i < 10; ++i)
        c = jog.Cycle(3000 * i, i * Tick, i * Tick, AxisVector());
    EXPECT_NEAR(c.velocity[0], 25.0, 1e-9);
}

TEST(HandwheelJogTest, EqualTimeStampsGiveFiniteCommands)
{
    HandwheelJog jog;
    jog.Start(XSetup(), 0, 5000, 5000);
    // The time between samples is zero here and must not end up as a divisor.
    for (int i = 1; i <= 10; ++i) {
        // The count moves, its time stamp does not.
        const HandwheelJog::Command c = jog.Cycle(i * 7, 5000, 5000, AxisVector());
        EXPECT_TRUE(AllFinite(c)) << i;
        EXPECT_EQ(c.ff, 0.0) << i;
        EXPECT_GE(c.fraction, 0);
    }
}
