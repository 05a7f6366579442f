/*
 * Holds fixed catalogues of stepping motors, servo motors and spindles, and turns a list choice
 * into the texts for the entry fields. Item 0 stands for no catalogue entry, so item n reads table
 * element n - 1, and the row functions refuse numbers outside the list without touching the
 * caller's rows. Three further lookups supply the efficiency and bearing factors that
 * DriveCalculation multiplies by; an unknown index yields 0 there instead of an error.
 */
#include "settings/DriveTables.h"

#include "settings/DriveCalculation.h"

namespace {

// Widens single precision values, so 1.8f is held as about 1.79999995. The rounding in Fixed hides
// this in the texts.
constexpr double TableValue(float value)
{
    return value;
}

// clang-format off
const std::array<SteppingMotorData, DriveTables::SteppingMotorCount> kSteppers = {{
    {"HS56-0818-03", "NEMA23", 56, TableValue(1.8f), TableValue(300), TableValue(1.8f), TableValue(1.8f), TableValue(5.5f), TableValue(1.1f)},
    {"HS56-1442-03", "NEMA23", 56, TableValue(1.8f), TableValue(480), TableValue(4.2f), TableValue(0.46f), TableValue(2.2f), TableValue(2)},
    {"H7823-1741 Sanyo Denki", "60mm", 60, TableValue(1.8f), TableValue(840), TableValue(4), TableValue(0.65f), TableValue(2.4f), TableValue(4)},
    {"HS60-2150-03", "60mm", 60, TableValue(1.8f), TableValue(840), TableValue(5), TableValue(0.52f), TableValue(2), TableValue(3)},
    {"HS86-3263-03", "NEMA32", 86, TableValue(1.8f), TableValue(1600), TableValue(6.3f), TableValue(0.36f), TableValue(2.2f), TableValue(4.5f)},
    {"SM2862-5255 Sanyo Denki", "NEMA32", 86, TableValue(1.8f), TableValue(3000), TableValue(6), TableValue(0.36f), TableValue(2.8f), TableValue(7)},
    {"SM2863-5255 Sanyo Denki", "NEMA32", 86, TableValue(1.8f), TableValue(4500), TableValue(6), TableValue(0.46f), TableValue(3.8f), TableValue(9.2f)},
    {"HS86-5880-03", "NEMA32", 86, TableValue(1.8f), TableValue(3200), TableValue(8), TableValue(0.42f), TableValue(3.7f), TableValue(8.2f)},
    {"SY42STH47", "NEMA17", 42, TableValue(1.8f), TableValue(68), TableValue(1.68f), TableValue(1.65f), TableValue(2.8f), TableValue(0.43f)},
    {"SY60STH86", "NEMA32", 86, TableValue(1.8f), TableValue(840), TableValue(4.2f), TableValue(0.65f), TableValue(3.2f), TableValue(3)},
}};

// The position in the table is what an item number refers to, so inserting or sorting rows changes
// which motor an existing number selects. Surplus rows do not compile, but missing ones would
// leave default-filled entries at the end.
const std::array<ServoMotorData, DriveTables::ServoMotorCount> kServos = {{
    {"Q2AA10150", TableValue(1500), TableValue(2000), TableValue(7.2f), TableValue(20.5f), TableValue(7990)},
    {"R2AA06020FX", TableValue(200), TableValue(3000), TableValue(0.637f), TableValue(2.2f), TableValue(220)},
    {"R2AA06020FC", TableValue(200), TableValue(3000), TableValue(0.637f), TableValue(2.2f), TableValue(220)},
    {"R2AA06040FX", TableValue(400), TableValue(3000), TableValue(1.27f), TableValue(4.8f), TableValue(410)},
    {"R2AA06040FC", TableValue(400), TableValue(3000), TableValue(1.27f), TableValue(4.8f), TableValue(410)},
    {"R2AA08075FX", TableValue(750), TableValue(3000), TableValue(2.39f), TableValue(8.5f), TableValue(1800)},
    {"R2AA08075FC", TableValue(750), TableValue(3000), TableValue(2.39f), TableValue(8.5f), TableValue(1800)},
    {"G403-534 MOOG", TableValue(950), TableValue(6300), TableValue(1.65f), TableValue(3), TableValue(390)},
}};

// The names use a decimal comma as display text only; the numbers beside them are what the rows
// are made from.
const std::array<SpindleData, DriveTables::SpindleCount> kSpindles = {{
    {"6x2", TableValue(6), TableValue(2), TableValue(4.7f)},       {"8x2,5", TableValue(8), TableValue(2.5f), TableValue(6.3f)},  {"10x2", TableValue(10), TableValue(2), TableValue(8.3f)},
    {"10x3", TableValue(10), TableValue(3), TableValue(7.9f)},     {"10x4", TableValue(10), TableValue(4), TableValue(7.4f)},     {"12x2", TableValue(12), TableValue(2), TableValue(9.9f)},
    {"12x4", TableValue(12), TableValue(4), TableValue(9.4f)},     {"12x5", TableValue(12), TableValue(5), TableValue(9.3f)},     {"14x4", TableValue(14), TableValue(4), TableValue(11.9f)},
    {"16x2", TableValue(16), TableValue(2), TableValue(14.3f)},    {"16x4", TableValue(16), TableValue(4), TableValue(13.8f)},    {"16x5", TableValue(16), TableValue(5), TableValue(12.7f)},
    {"16x10", TableValue(16), TableValue(10), TableValue(12.6f)},  {"20x5", TableValue(20), TableValue(5), TableValue(16.7f)},    {"25x5", TableValue(25), TableValue(5), TableValue(21.7f)},
    {"25x10", TableValue(25), TableValue(10), TableValue(20.5f)},  {"25x20", TableValue(25), TableValue(20), TableValue(21.7f)},  {"25x25", TableValue(25), TableValue(25), TableValue(21.5f)},
    {"32x5", TableValue(32), TableValue(5), TableValue(28.7f)},    {"32x10", TableValue(32), TableValue(10), TableValue(27.8f)},  {"32x20", TableValue(32), TableValue(20), TableValue(27.5f)},
    {"32x32", TableValue(32), TableValue(32), TableValue(28.4f)},  {"32x40", TableValue(32), TableValue(40), TableValue(26.9f)},  {"40x5", TableValue(40), TableValue(5), TableValue(36.7f)},
    {"40x10", TableValue(40), TableValue(10), TableValue(34)},     {"40x20", TableValue(40), TableValue(20), TableValue(35.2f)},  {"40x40", TableValue(40), TableValue(40), TableValue(34.2f)},
    {"50x10", TableValue(50), TableValue(10), TableValue(44)},     {"50x50", TableValue(50), TableValue(50), TableValue(43.5f)},  {"63x10", TableValue(63), TableValue(10), TableValue(57)},
}};
// clang-format on

std::string Fixed(double value, int decimals)
{
    // Shares the calculator's formatting, so the texts have a decimal point in every locale.
    return DriveCalculation::FixedText(value, decimals);
}

} // namespace

namespace DriveTables {

const std::array<SteppingMotorData, SteppingMotorCount>& SteppingMotors()
{
    return kSteppers;
}
const std::array<ServoMotorData, ServoMotorCount>& ServoMotors()
{
    return kServos;
}
const std::array<SpindleData, SpindleCount>& Spindles()
{
    return kSpindles;
}

std::string ListName(const char* model)
{
    // Cuts at the first blank, so a maker's name after the model number is dropped: \"AB-12
    // Maker\" becomes \"AB-12\". The pointer must not be null, as a std::string is built from it.
    std::string name(model);
    const auto blank = name.find(' ');
    return blank == std::string::npos ? name : name.substr(0, blank);
}

bool SteppingRows(int item, std::array<std::string, SteppingDetailRows>& rows)
{
    // The count itself is a valid item, because item 0 takes the first place and the last motor
    // sits at count - 1.
    if (item < 0 || item > SteppingMotorCount)
        return false;
    if (item == 0) {
        // Without a catalogue motor the step angle is preset to 1.8 and the other five texts are
        // cleared, which wipes the values of an earlier choice.
        rows = {"1.8", "", "", "", "", ""};
        return true;
    }
    const SteppingMotorData& m = kSteppers[item - 1];
    // The order is that of Detail1 to Detail6 as DriveCalculation reads them for a stepping motor,
    // so both must change together.
    rows = {Fixed(m.stepAngle, 1),  Fixed(m.holdingTorque, 3), Fixed(m.phaseCurrent, 2),
            Fixed(m.resistance, 2), Fixed(m.inductance, 2),    Fixed(m.rotorInertia, 0)};
    return true;
}

bool ServoRows(int item, std::array<std::string, ServoDetailRows>& rows)
{
    if (item < 0 || item > ServoMotorCount)
        return false;
    if (item == 0) {
        rows = {};
        return true;
    }
    const ServoMotorData& m = kServos[item - 1];
    // Matches Detail1 to Detail5 of the servo branch in DriveCalculation. The decimals limit what
    // the text keeps: a nominal torque of 0.637 becomes 0.64.
    rows = {Fixed(m.nominalSpeed, 1), Fixed(m.power, 3), Fixed(m.nominalTorque, 2), Fixed(m.stallTorque, 2),
            Fixed(m.rotorInertia, 2)};
    return true;
}

bool SpindleRows(int item, std::array<std::string, 3>& rows)
{
    if (item < 0 || item > SpindleCount)
        return false;
    if (item == 0) {
        rows = {};
        return true;
    }
    const SpindleData& s = kSpindles[item - 1];
    // The order is diameter, pitch, core diameter; the 8x2,5 spindle gives 8.00, 2.50 and 6.30.
    rows = {Fixed(s.diameter, 2), Fixed(s.pitch, 2), Fixed(s.coreDiameter, 2)};
    return true;
}

double DriveEfficiency(int driveType)
{
    static const double kValues[] = {TableValue(0.8f), TableValue(0.3f), TableValue(0.9f)};
    // With a factor of 0 the calculator gets no force, so the acceleration shows 0 and the braking
    // distance of a moving axis shows dashes.
    return driveType >= 0 && driveType < 3 ? kValues[driveType] : 0.0;
}

double BearingFactor(int bearingCase)
{
    static const double kValues[] = {220000000.0, 151000000.0, 97000000.0, 34000000.0};
    // The factor is divided by the square of the spindle length in mm, hence its size. A 0 makes
    // the critical speed 0, and with it the maximum velocity of a spindle drive.
    return bearingCase >= 0 && bearingCase < 4 ? kValues[bearingCase] : 0.0;
}

double GearEfficiency(int transmission)
{
    // The 0.5 needs no widening, since it is exact in both precisions.
    static const double kValues[] = {TableValue(0.9f), TableValue(0.8f), TableValue(0.9f), 0.5};
    return transmission >= 0 && transmission < 4 ? kValues[transmission] : 0.0;
}

} // namespace DriveTables
