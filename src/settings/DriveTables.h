#pragma once

#include <array>
#include <string>

// Built-in motor and spindle data of the drive calculator, and the values
// behind its other choice lists. Numbers are single-precision constants
// widened to double, as the calculator has always seen them.
struct SteppingMotorData {
    const char* model;
    const char* frame;
    int frameSize;        // mm
    double stepAngle;     // degrees per full step
    double rotorInertia;  // g*cm^2
    double phaseCurrent;  // A
    double resistance;    // Ohm
    double inductance;    // mH
    double holdingTorque; // Nm
};

struct ServoMotorData {
    const char* model;
    double power;         // W
    double nominalSpeed;  // rpm
    double nominalTorque; // Nm
    double stallTorque;   // Nm
    double rotorInertia;  // g*cm^2
};

struct SpindleData {
    const char* name;    // outer diameter "x" pitch
    double diameter;     // mm
    double pitch;        // mm per revolution
    double coreDiameter; // mm
};

namespace DriveTables {

constexpr int SteppingMotorCount = 10;
constexpr int ServoMotorCount = 8;
constexpr int SpindleCount = 30;
constexpr int SteppingDetailRows = 6;
constexpr int ServoDetailRows = 5;

const std::array<SteppingMotorData, SteppingMotorCount>& SteppingMotors();
const std::array<ServoMotorData, ServoMotorCount>& ServoMotors();
const std::array<SpindleData, SpindleCount>& Spindles();

// The list text of a motor: the model designation without a maker's name
// that follows it after a blank.
std::string ListName(const char* model);

// The detail-row texts of list item k (0 = "custom values", k = table row k);
// false, rows untouched, for an item out of range. Custom stepping motors start with a
// step angle of 1.8.
bool SteppingRows(int item, std::array<std::string, SteppingDetailRows>& rows);
bool ServoRows(int item, std::array<std::string, ServoDetailRows>& rows);
// Diameter, pitch and core diameter of spindle item k; empty texts for item 0.
bool SpindleRows(int item, std::array<std::string, 3>& rows);

// Values of the choice lists by index; 0.0 for an index out of range.
double DriveEfficiency(int driveType); // ball screw, Acme screw, belt drive
double BearingFactor(int bearingCase);
double GearEfficiency(int transmission);

} // namespace DriveTables
