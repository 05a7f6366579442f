#pragma once

class GeneralSettings;

// The linear relation between spindle speed and PWM duty that the calibration
// dialog edits, and the output a calibration fraction stands for.
class PwmCalibration {
public:
    static constexpr double kMaxSpeed = 100000.0;
    static constexpr double kMaxDuty = 100.0;

    // Loads the limits; unusable ones fall back to 0..24000, 0..100 % and 10 V.
    static PwmCalibration FromSettings(const GeneralSettings& settings);
    void StoreInto(GeneralSettings& settings) const;

    // Coarse 0..1000 and fine -100..100 slider positions as a fraction 0..1.
    static double Fraction(int coarse, int fine);
    double Duty(double fraction) const { return (maxPwm - minPwm) * fraction + minPwm; }
    double Speed(double fraction) const { return (maxS - minS) * fraction + minS; }
    double Volt(double duty) const { return maxVolt * duty / 100.0; }

    // Keep each maximum above its minimum by moving the minimum down, or the
    // maximum up; true when a value changed.
    bool LowerMinimums();
    bool RaiseMaximums();

    double minS = 0, maxS = 24000, minPwm = 0, maxPwm = 100, maxVolt = 10;
};
