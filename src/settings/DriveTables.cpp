#include "settings/DriveTables.h"

#include "settings/DriveCalculation.h"

namespace {

constexpr double F(float value)
{
    return value;
}

// clang-format off
const std::array<SteppingMotorData, DriveTables::SteppingMotorCount> kSteppers = {{
    {"HS56-0818-03", "NEMA23", 56, F(1.8f), F(300), F(1.8f), F(1.8f), F(5.5f), F(1.1f)},
    {"HS56-1442-03", "NEMA23", 56, F(1.8f), F(480), F(4.2f), F(0.46f), F(2.2f), F(2)},
    {"H7823-1741 Sanyo Denki", "60mm", 60, F(1.8f), F(840), F(4), F(0.65f), F(2.4f), F(4)},
    {"HS60-2150-03", "60mm", 60, F(1.8f), F(840), F(5), F(0.52f), F(2), F(3)},
    {"HS86-3263-03", "NEMA32", 86, F(1.8f), F(1600), F(6.3f), F(0.36f), F(2.2f), F(4.5f)},
    {"SM2862-5255 Sanyo Denki", "NEMA32", 86, F(1.8f), F(3000), F(6), F(0.36f), F(2.8f), F(7)},
    {"SM2863-5255 Sanyo Denki", "NEMA32", 86, F(1.8f), F(4500), F(6), F(0.46f), F(3.8f), F(9.2f)},
    {"HS86-5880-03", "NEMA32", 86, F(1.8f), F(3200), F(8), F(0.42f), F(3.7f), F(8.2f)},
    {"SY42STH47", "NEMA17", 42, F(1.8f), F(68), F(1.68f), F(1.65f), F(2.8f), F(0.43f)},
    {"SY60STH86", "NEMA32", 86, F(1.8f), F(840), F(4.2f), F(0.65f), F(3.2f), F(3)},
}};

const std::array<ServoMotorData, DriveTables::ServoMotorCount> kServos = {{
    {"Q2AA10150", F(1500), F(2000), F(7.2f), F(20.5f), F(7990)},
    {"R2AA06020FX", F(200), F(3000), F(0.637f), F(2.2f), F(220)},
    {"R2AA06020FC", F(200), F(3000), F(0.637f), F(2.2f), F(220)},
    {"R2AA06040FX", F(400), F(3000), F(1.27f), F(4.8f), F(410)},
    {"R2AA06040FC", F(400), F(3000), F(1.27f), F(4.8f), F(410)},
    {"R2AA08075FX", F(750), F(3000), F(2.39f), F(8.5f), F(1800)},
    {"R2AA08075FC", F(750), F(3000), F(2.39f), F(8.5f), F(1800)},
    {"G403-534 MOOG", F(950), F(6300), F(1.65f), F(3), F(390)},
}};

const std::array<SpindleData, DriveTables::SpindleCount> kSpindles = {{
    {"6x2", F(6), F(2), F(4.7f)},       {"8x2,5", F(8), F(2.5f), F(6.3f)},  {"10x2", F(10), F(2), F(8.3f)},
    {"10x3", F(10), F(3), F(7.9f)},     {"10x4", F(10), F(4), F(7.4f)},     {"12x2", F(12), F(2), F(9.9f)},
    {"12x4", F(12), F(4), F(9.4f)},     {"12x5", F(12), F(5), F(9.3f)},     {"14x4", F(14), F(4), F(11.9f)},
    {"16x2", F(16), F(2), F(14.3f)},    {"16x4", F(16), F(4), F(13.8f)},    {"16x5", F(16), F(5), F(12.7f)},
    {"16x10", F(16), F(10), F(12.6f)},  {"20x5", F(20), F(5), F(16.7f)},    {"25x5", F(25), F(5), F(21.7f)},
    {"25x10", F(25), F(10), F(20.5f)},  {"25x20", F(25), F(20), F(21.7f)},  {"25x25", F(25), F(25), F(21.5f)},
    {"32x5", F(32), F(5), F(28.7f)},    {"32x10", F(32), F(10), F(27.8f)},  {"32x20", F(32), F(20), F(27.5f)},
    {"32x32", F(32), F(32), F(28.4f)},  {"32x40", F(32), F(40), F(26.9f)},  {"40x5", F(40), F(5), F(36.7f)},
    {"40x10", F(40), F(10), F(34)},     {"40x20", F(40), F(20), F(35.2f)},  {"40x40", F(40), F(40), F(34.2f)},
    {"50x10", F(50), F(10), F(44)},     {"50x50", F(50), F(50), F(43.5f)},  {"63x10", F(63), F(10), F(57)},
}};
// clang-format on

std::string Fixed(double value, int decimals)
{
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
    std::string name(model);
    const auto blank = name.find(' ');
    return blank == std::string::npos ? name : name.substr(0, blank);
}

bool SteppingRows(int item, std::array<std::string, SteppingDetailRows>& rows)
{
    if (item < 0 || item > SteppingMotorCount)
        return false;
    if (item == 0) {
        rows = {"1.8", "", "", "", "", ""};
        return true;
    }
    const SteppingMotorData& m = kSteppers[item - 1];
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
    rows = {Fixed(s.diameter, 2), Fixed(s.pitch, 2), Fixed(s.coreDiameter, 2)};
    return true;
}

double DriveEfficiency(int driveType)
{
    static const double kValues[] = {F(0.8f), F(0.3f), F(0.9f)};
    return driveType >= 0 && driveType < 3 ? kValues[driveType] : 0.0;
}

double BearingFactor(int bearingCase)
{
    static const double kValues[] = {220000000.0, 151000000.0, 97000000.0, 34000000.0};
    return bearingCase >= 0 && bearingCase < 4 ? kValues[bearingCase] : 0.0;
}

double GearEfficiency(int transmission)
{
    static const double kValues[] = {F(0.9f), F(0.8f), F(0.9f), 0.5};
    return transmission >= 0 && transmission < 4 ? kValues[transmission] : 0.0;
}

} // namespace DriveTables
