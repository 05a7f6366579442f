// The drive calculator's checks, hint lines and results, from the dialog's
// opening state and worked axis examples.

#include "settings/DriveCalculation.h"
#include "settings/DriveTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using F = DriveField;

// The dialog as first shown: first stepping motor, ball screw "6x2",
// bearing fixed - fixed, no gear box, no braking, other entries empty.
DriveInputs OpeningState()
{
    DriveInputs in;
    std::array<std::string, DriveTables::SteppingDetailRows> motor;
    DriveTables::SteppingRows(1, motor);
    // The target field is found by adding k to the number of Detail1, so Detail1 to Detail6 must
    // stay consecutive and in the order of the table's columns.
    for (size_t k = 0; k < motor.size(); ++k)
        in.Text(static_cast<F>(static_cast<int>(F::Detail1) + static_cast<int>(k))) = motor[k];
    std::array<std::string, 3> spindle;
    DriveTables::SpindleRows(1, spindle);
    in.Text(F::Diameter) = spindle[0];
    in.Text(F::Pitch) = spindle[1];
    in.Text(F::CoreDiameter) = spindle[2];
    // Efficiency and bearing indexes count from 0, while the motor and spindle rows above count
    // from 1 because row 0 means custom values.
    in.driveEfficiency = DriveTables::DriveEfficiency(0);
    in.bearingFactor = DriveTables::BearingFactor(0);
    in.gearEfficiency = 1.0;
    return in;
}

// Stepping motor on a 16x5 ball screw of one metre.
DriveInputs BallScrewAxis()
{
    // Starts from the opening state to keep its drive efficiency, bearing factor and gear
    // efficiency; the texts below replace the motor and spindle entries and fill the ones that
    // were empty.
    DriveInputs in = OpeningState();
    const std::pair<F, const char*> texts[] = {
        {F::Length, "1000"}, {F::Diameter, "16"}, {F::CoreDiameter, "13.8"}, {F::Pitch, "5"},   {F::Weight, "50"},
        {F::Steps, "8"},     {F::Detail1, "1.8"}, {F::Detail2, "3"},         {F::Detail3, "4"}, {F::Detail4, "0.52"},
        {F::Detail5, "2"},   {F::Detail6, "840"}, {F::Voltage, "48"},
    };
    for (const auto& [field, text] : texts)
        in.Text(field) = text;
    return in;
}

// Servo motor "R2AA06040FX" on a 20-tooth pulley with a 5 mm belt.
DriveInputs ServoBeltAxis()
{
    // Starts from plain DriveInputs, so the spindle sizes and the supply voltage stay empty. That
    // is still a valid axis, as a belt drive does not check the former and a servo not the latter.
    DriveInputs in;
    in.isStepper = false;
    in.isSpindleDrive = false;
    in.driveEfficiency = DriveTables::DriveEfficiency(2);
    in.bearingFactor = DriveTables::BearingFactor(0);
    std::array<std::string, DriveTables::ServoDetailRows> motor;
    DriveTables::ServoRows(4, motor);
    // Same mapping as for the stepping motor, but with five rows, so Detail6 stays empty.
    for (size_t k = 0; k < motor.size(); ++k)
        in.Text(static_cast<F>(static_cast<int>(F::Detail1) + static_cast<int>(k))) = motor[k];
    in.Text(F::BeltTeeth) = "20";
    in.Text(F::BeltPitch) = "5";
    in.Text(F::Weight) = "10";
    in.Text(F::Steps) = "10000";
    return in;
}

bool Failed(const DriveResults& r, F field)
{
    return std::find(r.failed.begin(), r.failed.end(), field) != r.failed.end();
}

TEST(DriveCalculation, OpeningStateListsEveryWrongEntryThenTheAdvice)
{
    const DriveResults r = DriveCalculation::Calculate(OpeningState());
    // The lines for wrong entries come first, in the same order as the fields in r.failed, and the
    // advice follows. The calculation goes on after a failed check, which is why advice and
    // results exist here as well.
    EXPECT_EQ(r.hints, (std::vector<std::string>{
                           "Wrong spindle length",
                           "Wrong axis weight",
                           "Wrong microsteps",
                           "Wrong supply voltage",
                           "You can choose a smaller motor without losing performance.",
                           "A higher supply voltage can improve the max. speed.",
                       }));
    EXPECT_EQ(r.failed, (std::vector<F>{F::Length, F::Weight, F::Steps, F::Voltage}));
    // Empty microsteps count as 0, and 0 steps over the 2 mm pitch give a finite 0, unlike the
    // critical speed below, where the zero is the divisor.
    EXPECT_EQ(r.stepsPerMm, "0.0000");
    EXPECT_EQ(r.criticalRpm, "---") << "length 0 makes the critical speed infinite";
    EXPECT_EQ(r.inertiaRatio, "0.00");
    EXPECT_EQ(r.cornerRpm, "0");
    EXPECT_EQ(r.pulseFrequency, "0.00 kHz");
    EXPECT_EQ(r.maxVelocity, "0 mm/min");
    EXPECT_EQ(r.maxAcceleration, "4622");
    EXPECT_EQ(r.brakingDistance, "0.00 mm");
    // Results that do not apply have no value instead of a zero: there is no gear box and the
    // braking check is off.
    EXPECT_FALSE(r.gearRatio.has_value());
    EXPECT_FALSE(r.brakingVelocity.has_value());
}

TEST(DriveCalculation, BallScrewAxisWorkedExample)
{
    const DriveResults r = DriveCalculation::Calculate(BallScrewAxis());
    EXPECT_TRUE(r.failed.empty());
    // 360 / 1.8 = 200 full steps, times 8 microsteps = 1600 per turn, over a pitch of 5 mm = 320
    // steps per mm.
    EXPECT_EQ(r.stepsPerMm, "320.0000");
    // 220000000 * 13.8 / 1000^2 = 3036, from the bearing factor, the core diameter and the length.
    EXPECT_EQ(r.criticalRpm, "3036");
    EXPECT_EQ(r.inertiaRatio, "0.97");
    EXPECT_EQ(r.cornerRpm, "1146");
    // Corner speed times pitch: 1146 * 5 = 5730 mm/min.
    EXPECT_EQ(r.maxVelocity, "5730 mm/min");
    // 5730 mm/min is 95.5 mm/s, and 95.5 * 320 steps per mm = 30560 pulses per second.
    EXPECT_EQ(r.pulseFrequency, "30.56 kHz");
    EXPECT_EQ(r.maxAcceleration, "5700");
    // Speed squared over twice the acceleration: 95.5^2 / (2 * 5700) = 0.80 mm.
    EXPECT_EQ(r.brakingDistance, "0.80 mm");
    EXPECT_EQ(r.hints, (std::vector<std::string>{"A higher supply voltage can improve the max. speed.",
                                                 "Check if your motor driver supports the pulse frequency."}));
}

// Pins on which side of each limit the limit itself falls. In single precision 0.1 widens to about
// 0.10000000149, slightly more than a typed 0.1, so that entry fails while 0.11 passes.
TEST(DriveCalculation, BoundsOfTheMotorAndMachineEntries)
{
    const struct {
        bool stepper;
        F field;
        const char* text;
        bool fails;
    } cases[] = {
        {true, F::Detail1, "0.1", true}, // step angle: the bound is 0.1 in single precision
        {true, F::Detail3, "0.1", true}, // current
        {true, F::Detail6, "0.1", true}, // inertia
        {true, F::Detail1, "0.11", false},
        {true, F::Detail2, "0.01", false}, // torque
        {true, F::Detail4, "0.01", false}, // resistance
        {true, F::Detail5, "0.01", false}, // inductance
        {true, F::Detail2, "0.009", true},
        {true, F::Weight, "0.01", false},
        {true, F::Weight, "0.0099", true},
        {true, F::CoreDiameter, "16", true}, // equal to the diameter
        {true, F::CoreDiameter, "2.9", true},
        {true, F::Length, "10000", false},
        {true, F::Length, "10000.1", true},
        {true, F::Voltage, "12", false},
        {true, F::Voltage, "11.9", true},
        {false, F::Detail4, "1.27", false}, // stall torque equal to the nominal one
        {false, F::Detail4, "1.26", true},
        {false, F::Detail5, "0.1", true}, // servo inertia
        {false, F::BeltTeeth, "4", true},
        {false, F::BeltPitch, "0.5", false},
        {false, F::Steps, "20000001", true},
    };
    for (const auto& c : cases) {
        // The flag picks a whole axis, not just a motor: the stepping rows run on the ball screw
        // and the servo rows on the belt, so spindle entries can be tested only with true and belt
        // entries only with false.
        DriveInputs in = c.stepper ? BallScrewAxis() : ServoBeltAxis();
        in.Text(c.field) = c.text;
        const DriveResults r = DriveCalculation::Calculate(in);
        EXPECT_EQ(Failed(r, c.field), c.fails) << static_cast<int>(c.field) << " = " << c.text;
        // Both base axes pass every check, so one changed entry may add one failure at most. The
        // count would show a change that upsets the check of another field.
        EXPECT_EQ(r.failed.size(), c.fails ? 1u : 0u) << static_cast<int>(c.field) << " = " << c.text;
    }
}

TEST(DriveCalculation, GearBoxDoublesTheStepsAndAdvisesALowerRatio)
{
    DriveInputs in = BallScrewAxis();
    in.hasGear = true;
    in.Text(F::GearPinion) = "20";
    in.Text(F::GearWheel) = "40";
    const DriveResults r = DriveCalculation::Calculate(in);
    EXPECT_EQ(r.gearRatio, "2.000");
    // The ratio 40 / 20 = 2 multiplies the 320 steps per mm of the axis without a gear box.
    EXPECT_EQ(r.stepsPerMm, "640.0000");
    // The inertia ratio falls with the square of the gear ratio: 0.97 / 2^2 = 0.24.
    EXPECT_EQ(r.inertiaRatio, "0.24");
    ASSERT_FALSE(r.hints.empty());
    EXPECT_EQ(r.hints[0], "You can decrease the Gear ratio to get a better performance.");

    in.Text(F::GearPinion) = "4";
    const DriveResults wrong = DriveCalculation::Calculate(in);
    EXPECT_EQ(wrong.failed, std::vector<F>{F::GearPinion});
    EXPECT_EQ(wrong.hints[0], "Wrong pinion teeth");
    // 40 / 4 = 10: a pinion of 4 teeth is reported as wrong but not replaced by a limit or a
    // default.
    EXPECT_EQ(wrong.gearRatio, "10.000") << "the read value is used unchanged";
}

TEST(DriveCalculation, ServoOnABeltUsesTheBeltTravel)
{
    const DriveResults r = DriveCalculation::Calculate(ServoBeltAxis());
    EXPECT_TRUE(r.failed.empty());
    // One turn moves the belt by 20 teeth * 5 mm = 100 mm, so 10000 steps per turn give 100 steps
    // per mm.
    EXPECT_EQ(r.stepsPerMm, "100.0000");
    EXPECT_EQ(r.maxAcceleration, "7067");
    // The speed comes from Detail2 over Detail3, not from the nominal 3000 rpm: 400 / 1.27 =
    // 314.96 rad/s, which is 3007.65 rpm, times 100 mm per turn = 300765 mm/min.
    EXPECT_EQ(r.maxVelocity, "300765 mm/min");
    // 300765 / 60 = 5012.75 mm/s, times 100 steps per mm = 501275 pulses per second.
    EXPECT_EQ(r.pulseFrequency, "501.28 kHz");
    EXPECT_EQ(r.brakingDistance, "1777.75 mm");
    EXPECT_EQ(r.inertiaRatio, "61.78");
    EXPECT_FALSE(r.criticalRpm.has_value()) << "a belt leaves the critical speed as it was";
    EXPECT_FALSE(r.cornerRpm.has_value()) << "a servo has no corner speed";
    EXPECT_EQ(r.hints, (std::vector<std::string>{
                           "Choosing a bigger motor or adding a gear box improves the acceleration.",
                           "Check if your motor driver supports the pulse frequency.",
                       }));
}

TEST(DriveCalculation, ServoIgnoresTheSupplyVoltage)
{
    DriveInputs in = ServoBeltAxis();
    // A voltage of 1 would fail for a stepping motor, whose limit is 12; here it must appear
    // neither in the failures nor in the results.
    in.Text(F::Voltage) = "1";
    in.Text(F::Detail1) = "0"; // nominal speed: checked, used in no formula
    const DriveResults r = DriveCalculation::Calculate(in);
    EXPECT_EQ(r.failed, std::vector<F>{F::Detail1});
    EXPECT_EQ(r.hints[0], "Wrong nom rpm");
    // The same acceleration as with the nominal speed of 3000, so the failed entry has not changed
    // the result.
    EXPECT_EQ(r.maxAcceleration, "7067");
}

TEST(DriveCalculation, BrakingWithTooShortADistanceIsListedAndStillComputed)
{
    DriveInputs in = BallScrewAxis();
    in.brakingCheck = true;
    // One distance fails its check and the other passes, but both must yield a speed: 60 *
    // sqrt(5700 * 0.5) is about 3203 mm/min and 60 * sqrt(5700 * 2) about 6406.
    for (const char* distance : {"0.5", "2"}) {
        in.Text(F::BrakingDistance) = distance;
        const DriveResults r = DriveCalculation::Calculate(in);
        ASSERT_TRUE(r.brakingVelocity.has_value());
        const double s = std::stod(distance);
        // 60 * sqrt(A * s) with the shown acceleration of 5700 mm/s^2
        EXPECT_NEAR(std::stod(*r.brakingVelocity), 60 * std::sqrt(5700 * s), 3) << distance;
        // The comparison with 1 only tells the two tested distances apart; the test shows no more
        // than that the limit lies between 0.5 and 2.
        EXPECT_EQ(Failed(r, F::BrakingDistance), s < 1) << distance;
    }
    in.Text(F::BrakingDistance) = "0.5";
    const DriveResults r = DriveCalculation::Calculate(in);
    EXPECT_EQ(r.hints[0], "Wrong limit switch space.");
}

TEST(DriveCalculation, ResultsThatAreNotFiniteShowDashes)
{
    const struct {
        F field;
        const char* text;
        std::string DriveResults::*result;
    } cases[] = {
        {F::Detail1, "0", &DriveResults::stepsPerMm},   // step angle 0: infinite steps per turn
        {F::Pitch, "", &DriveResults::stepsPerMm},      // no travel per turn
        {F::Pitch, "", &DriveResults::maxAcceleration}, // infinite force over infinite mass
        {F::Pitch, "", &DriveResults::brakingDistance},
        {F::Detail6, "", &DriveResults::inertiaRatio}, // no motor inertia
    };
    // Floating-point division by zero gives infinity or NaN instead of stopping the program, so
    // the calculation runs through and the formatting turns such results into dashes. An empty
    // text counts as 0.
    for (const auto& c : cases) {
        DriveInputs in = BallScrewAxis();
        in.Text(c.field) = c.text;
        const DriveResults r = DriveCalculation::Calculate(in);
        EXPECT_EQ(r.*c.result, "---") << static_cast<int>(c.field) << " = '" << c.text << "'";
    }
}

TEST(DriveCalculation, FixedTextRoundsLikePrintfWithAPoint)
{
    // 2.5 and 0.125 are exact in binary, so they are true ties and go to the even digit: 2 and
    // 0.12, not 3 and 0.13.
    EXPECT_EQ(DriveCalculation::FixedText(2.5, 0), "2");
    EXPECT_EQ(DriveCalculation::FixedText(1146.4, 0), "1146");
    EXPECT_EQ(DriveCalculation::FixedText(0.125, 2), "0.12");
    EXPECT_EQ(DriveCalculation::FixedText(-1.5, 1), "-1.5");
    EXPECT_EQ(DriveCalculation::FixedText(INFINITY, 2), "---");
    EXPECT_EQ(DriveCalculation::FixedText(-INFINITY, 2), "---");
    EXPECT_EQ(DriveCalculation::FixedText(NAN, 2), "---");
    EXPECT_EQ(DriveCalculation::FixedText(30.564, 2, "kHz"), "30.56 kHz");
    // The unit is dropped along with the number, so a result that is not finite reads the same in
    // every field.
    EXPECT_EQ(DriveCalculation::FixedText(INFINITY, 0, "mm/min"), "---");
}

} // namespace
