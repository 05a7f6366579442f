#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

// The entry fields the drive calculator reads and checks.
enum class DriveField {
    GearPinion,
    GearWheel,
    Detail1,
    Detail2,
    Detail3,
    Detail4,
    Detail5,
    Detail6,
    Steps,
    BeltTeeth,
    BeltPitch,
    Weight,
    Length,
    Diameter,
    Pitch,
    CoreDiameter,
    Voltage,
    BrakingDistance,
    Count
};

// Field texts as shown, plus the choices the dialog keeps between runs.
struct DriveInputs {
    std::array<std::string, static_cast<size_t>(DriveField::Count)> texts;
    double driveEfficiency = 0.0;
    double gearEfficiency = 1.0;
    double bearingFactor = 0.0;
    bool isStepper = true;
    bool isSpindleDrive = true;
    bool hasGear = false;
    bool brakingCheck = false;

    std::string& Text(DriveField field) { return texts[static_cast<size_t>(field)]; }
    const std::string& Text(DriveField field) const { return texts[static_cast<size_t>(field)]; }
};

// Result texts; an unset optional leaves its field as it was.
struct DriveResults {
    std::optional<std::string> gearRatio; // only with a gear box
    std::string stepsPerMm;
    std::optional<std::string> criticalRpm; // spindle drive only
    std::string inertiaRatio;
    std::optional<std::string> cornerRpm; // stepping motor only
    std::string pulseFrequency;
    std::string maxVelocity;
    std::string maxAcceleration;
    std::optional<std::string> brakingVelocity; // braking ticked only
    std::string brakingDistance;
    // Error messages in check order, then advice; one line each.
    std::vector<std::string> hints;
    // The fields that failed, in check order; the last one takes the focus.
    std::vector<DriveField> failed;
};

// The rule-of-thumb axis figures: checks every entry (never stopping early)
// and computes from the values as read, so a wrong entry still shows results.
class DriveCalculation {
public:
    static DriveResults Calculate(const DriveInputs& inputs);
    // printf-style fixed text with '.' whatever the locale; "---" for a value
    // that is not finite.
    static std::string FixedText(double value, int decimals);
    // The same followed by a blank and the unit; "---" alone when not finite.
    static std::string FixedText(double value, int decimals, const char* unit);
};
