/*
 * Checks how a control position becomes speed, duty and voltage, and how the limits behind this
 * are kept usable. FromSettings replaces unusable stored limits with defaults, and LowerMinimums
 * and RaiseMaximums bring a pair back into order after one side was changed.
 */
#include "io/PwmCalibration.h"

#include "parameters/GeneralSettings.h"

#include <gtest/gtest.h>

// Equal limits span no range, so the pair falls back as a whole and even the minimum of 500 is
// dropped.
TEST(PwmCalibration, UnusableStoredLimitsFallBack)
{
    GeneralSettings s;
    s.MinS = 500;
    s.MaxS = 500;
    s.MinPwmDuty = 20;
    s.MaxPwmDuty = 20;
    s.MaxPwmVolt = 0;
    PwmCalibration c = PwmCalibration::FromSettings(s);
    EXPECT_DOUBLE_EQ(c.minS, 0);
    EXPECT_DOUBLE_EQ(c.maxS, 24000);
    EXPECT_DOUBLE_EQ(c.minPwm, 0);
    EXPECT_DOUBLE_EQ(c.maxPwm, 100);
    EXPECT_DOUBLE_EQ(c.maxVolt, 10);

    s.MinS = 100;
    s.MaxS = 18000;
    s.MinPwmDuty = 5;
    s.MaxPwmDuty = 95;
    s.MaxPwmVolt = 1;
    c = PwmCalibration::FromSettings(s);
    EXPECT_DOUBLE_EQ(c.minS, 100);
    EXPECT_DOUBLE_EQ(c.maxS, 18000);
    EXPECT_DOUBLE_EQ(c.minPwm, 5);
    EXPECT_DOUBLE_EQ(c.maxPwm, 95);
    EXPECT_DOUBLE_EQ(c.maxVolt, 1);
    GeneralSettings out;
    c.StoreInto(out);
    EXPECT_DOUBLE_EQ(out.MaxS, 18000);
    EXPECT_DOUBLE_EQ(out.MinPwmDuty, 5);
}

// The position is clamped to 0..1. Coarse 500 gives 0.5, and fine 100 on top adds only 0.05.
TEST(PwmCalibration, FractionIsClampedAndMapsLinearly)
{
    struct Case {
        int coarse, fine;
        double fraction;
    } cases[] = {{1000, 100, 1.0}, {0, -100, 0.0}, {500, 0, 0.5}, {500, 100, 0.55}, {10, -40, 0.0}, {990, 40, 1.0}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(PwmCalibration::Fraction(c.coarse, c.fine), c.fraction) << c.coarse << " " << c.fine;

    PwmCalibration cal;
    cal.minS = 1000;
    cal.maxS = 21000;
    cal.minPwm = 10;
    cal.maxPwm = 90;
    cal.maxVolt = 24;
    // 1000 + 0.25 * 20000 is 6000, and 10 + 0.25 * 80 is 30. Volt takes the duty in percent: 30 %
    // of 24 is 7.2.
    EXPECT_DOUBLE_EQ(cal.Speed(0.25), 6000);
    EXPECT_DOUBLE_EQ(cal.Duty(0.25), 30);
    EXPECT_DOUBLE_EQ(cal.Volt(cal.Duty(0.25)), 7.2);
    EXPECT_DOUBLE_EQ(cal.Duty(0), 10);
}

// LowerMinimums keeps the maximum and pushes the minimum down, RaiseMaximums does the reverse.
// They leave a gap of 1 in S and 0.1 in PWM, so a maximum of 0 becomes 1 and a minimum of 100000
// becomes 99999.
TEST(PwmCalibration, LimitsKeepTheirOrder)
{
    struct Case {
        const char* what;
        double minS, maxS, minPwm, maxPwm;
        bool raise;
        double eMinS, eMaxS, eMinPwm, eMaxPwm;
        bool changed;
    } cases[] = {
        {"max S 0 below min 500", 500, 0, 0, 100, false, 0, 1, 0, 100, true},
        {"max S 300 below min 500", 500, 300, 0, 100, false, 299, 300, 0, 100, true},
        {"min S 100000", 100000, 24000, 0, 100, true, 99999, 100000, 0, 100, true},
        {"min S above max", 800, 600, 0, 100, true, 800, 801, 0, 100, true},
        {"max PWM 0.05", 0, 24000, 10, 0.05, false, 0, 24000, 0, 0.1, true},
        {"min PWM 100", 0, 24000, 100, 50, true, 0, 24000, 99.9, 100, true},
        {"in order", 0, 24000, 10, 90, false, 0, 24000, 10, 90, false},
        {"in order, raise", 0, 24000, 10, 90, true, 0, 24000, 10, 90, false},
    };
    for (const Case& c : cases) {
        PwmCalibration cal;
        cal.minS = c.minS;
        cal.maxS = c.maxS;
        cal.minPwm = c.minPwm;
        cal.maxPwm = c.maxPwm;
        EXPECT_EQ(c.raise ? cal.RaiseMaximums() : cal.LowerMinimums(), c.changed) << c.what;
        EXPECT_DOUBLE_EQ(cal.minS, c.eMinS) << c.what;
        EXPECT_DOUBLE_EQ(cal.maxS, c.eMaxS) << c.what;
        EXPECT_NEAR(cal.minPwm, c.eMinPwm, 1e-9) << c.what;
        EXPECT_NEAR(cal.maxPwm, c.eMaxPwm, 1e-9) << c.what;
    }
}
