/*
 * Checks the arithmetic behind the rotation steps and the command line that follows from them,
 * without any window.
 */
#include "coordinates/RotationSteps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(RotationStepsTest, OneWrapPerStep)
{
    // A step adds or takes 360 at most once: -400 + 15 = -385 becomes -25, and 800 + 90 = 890
    // becomes 530. A result of exactly 360 becomes 0.
    const struct {
        double value, delta, result;
    } cases[] = {
        {0, -15, 345}, {300, 90, 30}, {350, 90, 80}, {270, 90, 0}, {15, -15, 0}, {-400, 15, -25}, {800, 90, 530},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(RotationSteps::Step(c.value, c.delta), c.result) << c.value << " " << c.delta;
}

TEST(RotationStepsTest, RotationLineFollowsTheChanges)
{
    RotationSteps steps;
    EXPECT_EQ(steps.RotationLine(), "") << "nothing changed";
    steps.Reset();
    EXPECT_EQ(steps.RotationLine(), "") << "reset on 0 is no change";

    // The angle is back at 0, but the steps still count as a change, so G69 is written.
    steps.StepRotation(15);
    steps.StepRotation(-15);
    EXPECT_EQ(steps.RotationLine(), "G69");

    RotationSteps near;
    // 90.005 - 90 leaves 0.005, which is treated as zero and not written as a rotation.
    near.SetAngle(90.005);
    near.StepRotation(-90);
    EXPECT_EQ(near.RotationLine(), "G69");

    RotationSteps turned;
    turned.SetAngle(30);
    turned.StepRotation(15);
    EXPECT_EQ(turned.RotationLine(), "G17 G68 R45.0");
    turned.Reset();
    EXPECT_EQ(turned.RotationLine(), "G69");

    RotationSteps odd;
    // Not-a-number compares unequal to 0, so resetting it counts as a change.
    odd.SetAngle(std::numeric_limits<double>::quiet_NaN());
    odd.Reset();
    EXPECT_TRUE(odd.IsRotationChanged());
}

TEST(RotationStepsTest, AxisStepsMarkOnlyTheirAxis)
{
    RotationSteps steps;
    steps.SetAxisTarget(2, 350);
    steps.SetAxisTarget(0, 10);
    steps.StepAxis(2, 90);
    EXPECT_DOUBLE_EQ(steps.GetAxisTarget(2), 80);
    EXPECT_DOUBLE_EQ(steps.GetAxisTarget(0), 10);
    EXPECT_TRUE(steps.IsAxisChanged(2));
    EXPECT_FALSE(steps.IsAxisChanged(0));
    EXPECT_FALSE(steps.IsAxisChanged(1));
    EXPECT_FALSE(steps.IsRotationChanged());
}

} // namespace
