// Built-in motor and spindle rows as the dialog fills them, list names and
// the values behind the other choices.

#include "settings/DriveTables.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

TEST(DriveTables, SteppingMotorRowsShowTheTableValuesWithTheirDecimals)
{
    std::array<std::string, DriveTables::SteppingDetailRows> rows;
    // Rows count from 1 for listed motors, so row 9 is element 8 of the table, as the next line
    // shows.
    ASSERT_TRUE(DriveTables::SteppingRows(9, rows));
    EXPECT_EQ(DriveTables::ListName(DriveTables::SteppingMotors()[8].model), "SY42STH47");
    EXPECT_EQ(rows, (std::array<std::string, 6>{"1.8", "0.430", "1.68", "1.65", "2.80", "68"}));

    ASSERT_TRUE(DriveTables::SteppingRows(0, rows));
    // The custom row is not wholly empty: it keeps a step angle of 1.8 as a starting value.
    EXPECT_EQ(rows, (std::array<std::string, 6>{"1.8", "", "", "", "", ""})) << "custom values";

    // A row outside the table must return false and leave the caller's texts alone; 11 is the
    // first number past the ten motors.
    rows[0] = "kept";
    EXPECT_FALSE(DriveTables::SteppingRows(11, rows));
    EXPECT_FALSE(DriveTables::SteppingRows(-1, rows));
    EXPECT_EQ(rows[0], "kept");
}

TEST(DriveTables, ServoAndSpindleRows)
{
    std::array<std::string, DriveTables::ServoDetailRows> servo;
    ASSERT_TRUE(DriveTables::ServoRows(4, servo));
    EXPECT_EQ(DriveTables::ListName(DriveTables::ServoMotors()[3].model), "R2AA06040FX");
    EXPECT_EQ(servo, (std::array<std::string, 5>{"3000.0", "400.000", "1.27", "4.80", "410.00"}));
    ASSERT_TRUE(DriveTables::ServoRows(0, servo));
    // A custom servo has no preset value, so all five texts become empty and the ones from row 4
    // are overwritten.
    EXPECT_EQ(servo, (std::array<std::string, 5>{}));
    EXPECT_FALSE(DriveTables::ServoRows(9, servo));

    std::array<std::string, 3> spindle;
    ASSERT_TRUE(DriveTables::SpindleRows(2, spindle));
    EXPECT_STREQ(DriveTables::Spindles()[1].name, "8x2,5");
    EXPECT_EQ(spindle, (std::array<std::string, 3>{"8.00", "2.50", "6.30"}));
    // Row 30 is the last spindle, which makes 31 the first refused number.
    ASSERT_TRUE(DriveTables::SpindleRows(30, spindle));
    EXPECT_EQ(spindle, (std::array<std::string, 3>{"63.00", "10.00", "57.00"}));
    EXPECT_FALSE(DriveTables::SpindleRows(31, spindle));
}

TEST(DriveTables, ListNamesDropTheMakerButTheDataKeepsIt)
{
    const struct {
        int row;
        const char* shown;
    } steppers[] = {{3, "H7823-1741"}, {6, "SM2862-5255"}, {7, "SM2863-5255"}, {1, "HS56-0818-03"}};
    // The cases give dialog rows, hence the minus 1 to reach the table element.
    for (const auto& c : steppers)
        EXPECT_EQ(DriveTables::ListName(DriveTables::SteppingMotors()[c.row - 1].model), c.shown);
    EXPECT_EQ(DriveTables::ListName(DriveTables::ServoMotors()[7].model), "G403-534");
    EXPECT_STREQ(DriveTables::SteppingMotors()[2].model, "H7823-1741 Sanyo Denki");
}

// The comparisons are exact on purpose. 1.8 held in single precision widens to 1.7999999523162842,
// and a table in double precision would shift the last digits of the calculated results. Values
// such as 0.5 and 220000000 are exact in both.
TEST(DriveTables, ValuesAreSinglePrecisionWidened)
{
    EXPECT_EQ(DriveTables::SteppingMotors()[0].stepAngle, 1.7999999523162842);
    EXPECT_EQ(DriveTables::Spindles()[0].coreDiameter, 4.699999809265137);
    EXPECT_EQ(DriveTables::DriveEfficiency(0), 0.800000011920929);
    EXPECT_EQ(DriveTables::DriveEfficiency(1), 0.30000001192092896);
    EXPECT_EQ(DriveTables::DriveEfficiency(2), 0.8999999761581421);
    EXPECT_EQ(DriveTables::GearEfficiency(3), 0.5);
    EXPECT_EQ(DriveTables::GearEfficiency(1), 0.800000011920929);
    EXPECT_EQ(DriveTables::BearingFactor(0), 220000000.0);
    EXPECT_EQ(DriveTables::BearingFactor(3), 34000000.0);
    EXPECT_EQ(DriveTables::BearingFactor(4), 0.0);
}

} // namespace
