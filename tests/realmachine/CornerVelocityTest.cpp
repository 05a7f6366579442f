#include "realmachine/CornerVelocity.h"

#include "realmachine/CornerLimits.h"
#include "realmachine/NineAxisMachine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <utility>

namespace {

constexpr double NoLimit = std::numeric_limits<double>::max();

const AxisVector Origin;
const AxisVector X = Move({{0, 10.0}});
const AxisVector Y = Move({{1, 10.0}});

TEST_F(NineAxisMachine, CornerAngleLinearAndDegenerateCorners)
{
    const CornerLimits l = Limits(false);
    const struct {
        const char* name;
        AxisVector a, b;
        double angle;
    } cases[] = {
        {"collinear", X, Move({{0, 3.0}}), 0.0},
        {"right angle", X, Y, 90.0},
        {"reversal", X, Move({{0, -1.0}}), 180.0},
        {"45 degrees", X, Move({{0, 1.0}, {1, 1.0}}), 45.0},
        {"pure C reversal", Move({{5, 10.0}}), Move({{5, -10.0}}), 180.0},
        {"C then X", Move({{5, 10.0}}), X, 90.0},
        {"U then W", Move({{6, 1.0}}), Move({{8, 1.0}}), 90.0},
        {"U straight on", Move({{6, 1.0}}), Move({{6, 2.0}}), 0.0},
        {"zero move", Origin, X, 0.0},
    };
    for (const auto& c : cases) {
        const double angle = CornerAngle(l, c.a, Origin, c.b);
        EXPECT_TRUE(std::isfinite(angle)) << c.name;
        EXPECT_NEAR(angle, c.angle, 1e-9) << c.name;
    }
}

TEST_F(NineAxisMachine, CornerAngleDrumRotaryCountsAsTangentialMotion)
{
    CornerLimits l = Limits(true);
    l.drumAxis = 0; // A about an axis parallel to X through the centre
    l.drumCentre = XyzVector(0, 0, 0);
    const AxisVector above = Move({{2, 10.0}}); // corner 10 above the drum axis
    const AxisVector a = Move({{3, 1.0}});      // turning A moves the point towards -Y
    EXPECT_NEAR(CornerAngle(l, a, above, Move({{1, -1.0}})), 0.0, 1e-9);
    EXPECT_NEAR(CornerAngle(l, a, above, Move({{1, 1.0}})), 180.0, 1e-9);
    EXPECT_NEAR(CornerAngle(l, a, above, X), 90.0, 1e-9);
    l.drumAxis = 2; // no drum: the rotary move has no direction in space
    EXPECT_NEAR(CornerAngle(l, a, above, Move({{1, -1.0}})), 90.0, 1e-9);
}

TEST_F(NineAxisMachine, CornerAngleTwoAxisPairsTakeTheSharperPair)
{
    CornerLimits l = Limits(false);
    l.twoAxisPairs = true;
    const AxisVector a = Move({{0, 1.0}, {6, 1.0}});
    const AxisVector b = Move({{0, 1.0}, {7, 1.0}}); // XY straight on, UV turns 90 degrees
    EXPECT_NEAR(CornerAngle(l, a, Origin, b), 90.0, 1e-9);
    l.twoAxisPairs = false;
    EXPECT_NEAR(CornerAngle(l, a, Origin, b), 0.0, 1e-9);
}

TEST_F(NineAxisMachine, RotaryCornerTooSharpOnlyRotaryDirectionChangesBeyondTheBendAngle)
{
    const CornerLimits l = Limits(true); // sin(60) = 0.866
    EXPECT_TRUE(RotaryCornerTooSharp(l, Move({{5, 1.0}}), Move({{5, -1.0}})));
    EXPECT_FALSE(RotaryCornerTooSharp(l, Move({{5, 1.0}}), Move({{5, 3.0}})));
    EXPECT_FALSE(RotaryCornerTooSharp(l, Move({{5, 1.0}, {0, 1.0}}), Move({{5, 1.0}, {0, 1.2}})));
    EXPECT_FALSE(RotaryCornerTooSharp(l, X, Move({{0, -1.0}}))); // no rotary part at all
}

TEST_F(NineAxisMachine, MaxCornerVelocityExactStop)
{
    CornerLimits l = Limits(false);
    EXPECT_DOUBLE_EQ(MaxCornerVelocity(l, X, Origin, Move({{0, 2.0}}), 50.0), 100.0); // collinear: no jump
    // 90 degrees: the X jump of 100 exceeds the 5 allowed.
    EXPECT_DOUBLE_EQ(MaxCornerVelocity(l, X, Origin, Y, 50.0), 5.0);
    l.maxJumpVel[0] = 1000.0;
    l.maxJumpVel[1] = 20.0;
    EXPECT_DOUBLE_EQ(MaxCornerVelocity(l, X, Origin, Y, 50.0), 20.0);
    l.maxStopAngle = 80.0;
    EXPECT_EQ(MaxCornerVelocity(l, X, Origin, Y, 50.0), 0.0);
    // A pure U reversal is caught by the angle as well.
    EXPECT_EQ(MaxCornerVelocity(l, Move({{6, 1.0}}), Origin, Move({{6, -1.0}}), 50.0), 0.0);
}

TEST_F(NineAxisMachine, MaxCornerVelocityBlending)
{
    const CornerLimits l = Limits(true);
    EXPECT_EQ(MaxCornerVelocity(l, X, Origin, Move({{0, 2.0}}), 50.0), NoLimit);
    EXPECT_EQ(MaxCornerVelocity(l, X, Origin, Move({{0, -1.0}, {1, 1.0}}), 50.0), 0.0); // 135 > 60
    // 45 degrees between long moves: the blend deviation limits,
    // 163.92 * sqrt(1000 * 0.01) / 45.
    const AxisVector diag = Move({{0, 10.0}, {1, 10.0}});
    EXPECT_NEAR(MaxCornerVelocity(l, X, Origin, diag, 50.0), 11.5194, 1e-4);
    // Short moves: the centripetal limit of an arc of half their length,
    // r = 90 / pi * 0.0002414 / 45, v = sqrt(1000 r).
    const AxisVector shortX = Move({{0, 0.0001}});
    const AxisVector shortDiag = Move({{0, 0.0001}, {1, 0.0001}});
    EXPECT_NEAR(MaxCornerVelocity(l, shortX, Origin, shortDiag, 50.0), 0.39198, 1e-4);
}

TEST_F(NineAxisMachine, MaxCornerVelocityPureRotaryAndUvwCornersAreFinite)
{
    const CornerLimits l = Limits(true);
    const struct {
        const char* name;
        AxisVector a, b;
        bool stop;
    } cases[] = {
        {"C reversal", Move({{5, 1.0}}), Move({{5, -1.0}}), true},
        {"U to W", Move({{6, 1.0}}), Move({{8, 1.0}}), true},
        {"V reversal", Move({{7, 1.0}}), Move({{7, -1.0}}), true},
        {"W straight on", Move({{8, 1.0}}), Move({{8, 5.0}}), false},
        {"U bend of 30", Move({{6, 1.0}}), Move({{6, 1.0}, {7, std::tan(M_PI / 6)}}), false},
    };
    for (const auto& c : cases) {
        const double v = MaxCornerVelocity(l, c.a, Origin, c.b, 50.0);
        EXPECT_FALSE(std::isnan(v)) << c.name;
        if (c.stop)
            EXPECT_EQ(v, 0.0) << c.name;
        else
            EXPECT_GT(v, 0.0) << c.name;
    }
    // The 30 degree U/V bend is limited like a linear one.
    EXPECT_LT(MaxCornerVelocity(l, Move({{6, 1.0}}), Origin, Move({{6, 1.0}, {7, std::tan(M_PI / 6)}}), 50.0), NoLimit);
}

} // namespace
