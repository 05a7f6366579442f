/*
 * Computes PWM values from speed, tool limit and laser bias, without keeping any state.
 */
#include "realmachine/SpindlePwm.h"

#include "parameters/GeneralSettings.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double MinSpeed = 0.1;
constexpr double BiasScale = 655.35;

} // namespace

SpindlePwm::Settings SpindlePwm::Settings::From(const GeneralSettings& general)
{
    Settings s;
    s.minS = general.MinS;
    s.maxS = general.MaxS;
    s.minDuty = general.MinPwmDuty;
    s.maxDuty = general.MaxPwmDuty;
    s.invert = general.InvertPwm;
    s.laserBias = general.LaserBias;
    return s;
}

double SpindlePwm::Duty(double speed, const Settings& settings)
{
    double d = std::fabs(speed);
    // Written as a negation so that NaN also gives duty 0.
    if (!(d >= MinSpeed))
        return 0.0;
    d = std::min(d, settings.maxS);
    const double span = settings.maxS - settings.minS;
    // A range of one speed has no line: full duty at that speed.
    if (!(span > 0.0))
        return settings.maxDuty;
    // With speeds 1000 to 5000 and duties 10 to 90, speed 2000 gives 30 and speed 500 gives 0.
    return settings.minDuty + (settings.maxDuty - settings.minDuty) * (d - settings.minS) / span;
}

double SpindlePwm::SentDuty(double duty, const Settings& settings)
{
    // When inverted, a standing spindle is sent 100, not 0.
    return settings.invert ? 100.0 - duty : duty;
}

double SpindlePwm::LimitToTool(double speed, double toolMaxS)
{
    return toolMaxS != 0.0 && speed > toolMaxS ? toolMaxS : speed;
}

int32_t SpindlePwm::LaserBiasParameter(double bias, const Settings& settings)
{
    if (!(bias >= 0.0))
        return -1;
    // The fraction is cut off: "LaserBias" 50 with bias 2, limited to 1, gives 32767.
    return static_cast<int32_t>(std::trunc(settings.laserBias * std::min(bias, 1.0) * BiasScale));
}
