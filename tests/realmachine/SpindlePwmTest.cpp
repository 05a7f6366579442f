#include "realmachine/SpindlePwm.h"
#include "realmachine/ThcScale.h"

#include <gtest/gtest.h>

namespace {

SpindlePwm::Settings Spindle()
{
    SpindlePwm::Settings s;
    s.minS = 1000;
    s.maxS = 20000;
    s.minDuty = 10;
    s.maxDuty = 90;
    s.laserBias = 20;
    return s;
}

} // namespace

TEST(SpindlePwmTest, DutyFollowsTheSpeedLine)
{
    struct Case {
        double speed;
        double duty;
    };
    const Case cases[] = {
        {0.0, 0.0},
        {0.05, 0.0}, // below 0.1: off, not MinPwmDuty
        {-0.05, 0.0},
        {1000, 10.0},                              // MinS
        {20000, 90.0},                             // MaxS
        {25000, 90.0},                             // above MaxS: MaxPwmDuty
        {-10500, 50.0},                            // M4 runs on the same line
        {0.1, 10.0 - 80.0 * (1000 - 0.1) / 19000}, // below MinS: the line goes on, not raised
    };
    for (const Case& c : cases)
        EXPECT_NEAR(SpindlePwm::Duty(c.speed, Spindle()), c.duty, 1e-9) << c.speed;
}

TEST(SpindlePwmTest, InversionToolLimitAndLaserBias)
{
    SpindlePwm::Settings s = Spindle();
    EXPECT_EQ(SpindlePwm::SentDuty(30, s), 30);
    s.invert = true;
    EXPECT_EQ(SpindlePwm::SentDuty(30, s), 70);
    EXPECT_EQ(SpindlePwm::SentDuty(SpindlePwm::Duty(0.0, s), s), 100);

    EXPECT_EQ(SpindlePwm::LimitToTool(15000, 12000), 12000);
    EXPECT_EQ(SpindlePwm::LimitToTool(11000, 12000), 11000);
    EXPECT_EQ(SpindlePwm::LimitToTool(15000, 0), 15000);

    EXPECT_EQ(SpindlePwm::LaserBiasParameter(2.0, s), 13107); // a bias above 1 counts as 1
    EXPECT_EQ(SpindlePwm::LaserBiasParameter(0.5, s), 6553);
    EXPECT_EQ(SpindlePwm::LaserBiasParameter(-0.1, s), -1);
}

TEST(SpindlePwmTest, ThcKeepsItsTwoVoltageScales)
{
    // Target voltage out and back: 409.6 steps per divider.
    EXPECT_EQ(ThcScale::VoltageParameter(120.0, 50.0), 983);
    EXPECT_NEAR(ThcScale::VoltageFromParameter(983, 50.0), 50.0 * 983 / 409.6, 1e-12);
    // The displayed arc voltage: 409.5 steps.
    EXPECT_NEAR(ThcScale::ArcVoltage(4095.0, 50.0), 500.0, 1e-9);
    EXPECT_NE(ThcScale::ArcVoltage(983, 50.0), ThcScale::VoltageFromParameter(983, 50.0));
}
