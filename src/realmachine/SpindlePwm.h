#pragma once

#include <cstdint>

class GeneralSettings;

// The PWM output's values for the spindle speed or laser power: the duty
// from the speed, its inversion, the tool's speed limit and the laser bias.
class SpindlePwm {
public:
    struct Settings {
        double minS = 0.0;
        double maxS = 0.0;
        double minDuty = 0.0; // percent
        double maxDuty = 0.0;
        bool invert = false;
        double laserBias = 0.0; // percent
        static Settings From(const GeneralSettings& general);
    };

    // Below 0.1 the duty is 0; above "MaxS" it is "MaxPwmDuty"; between, on
    // the line through ("MinS", "MinPwmDuty") and ("MaxS", "MaxPwmDuty"),
    // which runs below "MinPwmDuty" for speeds under "MinS".
    static double Duty(double speed, const Settings& settings);
    // What the module is sent: 100 − duty when inverted.
    static double SentDuty(double duty, const Settings& settings);
    // The speed cut to the tool's maximum (0: no limit).
    static double LimitToTool(double speed, double toolMaxS);
    // The module's bias parameter: −1 for a negative bias, else the bias
    // (at most 1) of "LaserBias" in 1/655.35 %.
    static int32_t LaserBiasParameter(double bias, const Settings& settings);
};
