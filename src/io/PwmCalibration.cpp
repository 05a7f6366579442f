/*
 * Loads, repairs and stores the limits of the speed to duty relation. After an edit, one of two
 * rules restores the gap between minimum and maximum, moving either the lower or the upper end.
 */
#include "io/PwmCalibration.h"

#include "parameters/GeneralSettings.h"

#include <algorithm>

namespace {

// Spindle speeds keep at least 1 apart, duties 0.1 %.
constexpr double kSpeedGap = 1.0;
constexpr double kDutyGap = 0.1;

// With a gap of 1, low 6000 and high 5000 give low 4999. If low would fall below 0, the pair
// becomes 0 and the gap, so high can move too.
bool Lower(double& low, double& high, double gap)
{
    if (!(high < low + gap))
        return false;
    low = high - gap;
    if (low < 0) {
        low = 0;
        high = gap;
    }
    return true;
}

// The mirror of Lower: at the top limit the pair becomes top minus gap and top.
bool Raise(double& low, double& high, double gap, double top)
{
    if (!(high < low + gap))
        return false;
    high = low + gap;
    if (high > top) {
        high = top;
        low = top - gap;
    }
    return true;
}

} // namespace

PwmCalibration PwmCalibration::FromSettings(const GeneralSettings& settings)
{
    PwmCalibration c;
    c.minS = settings.MinS;
    c.maxS = settings.MaxS;
    c.minPwm = settings.MinPwmDuty;
    c.maxPwm = settings.MaxPwmDuty;
    c.maxVolt = settings.MaxPwmVolt;
    // The negated comparison also catches NaN, which a plain >= would let through.
    if (!(c.minS < c.maxS)) {
        c.minS = 0;
        c.maxS = 24000;
    }
    if (!(c.minPwm < c.maxPwm)) {
        c.minPwm = 0;
        c.maxPwm = 100;
    }
    if (!(c.maxVolt >= 1))
        c.maxVolt = 10;
    return c;
}

void PwmCalibration::StoreInto(GeneralSettings& settings) const
{
    settings.MinS = minS;
    settings.MaxS = maxS;
    settings.MinPwmDuty = minPwm;
    settings.MaxPwmDuty = maxPwm;
    settings.MaxPwmVolt = maxVolt;
}

double PwmCalibration::Fraction(int coarse, int fine)
{
    // Full fine travel is worth 0.05: coarse 500 with fine 20 gives 0.51.
    return std::clamp(coarse / 1000.0 + fine / 2000.0, 0.0, 1.0);
}

bool PwmCalibration::LowerMinimums()
{
    // Both pairs are adjusted before the results are combined; calling them inside the || would
    // skip the duties whenever the speeds changed.
    const bool speed = Lower(minS, maxS, kSpeedGap);
    const bool duty = Lower(minPwm, maxPwm, kDutyGap);
    return speed || duty;
}

bool PwmCalibration::RaiseMaximums()
{
    const bool speed = Raise(minS, maxS, kSpeedGap, kMaxSpeed);
    const bool duty = Raise(minPwm, maxPwm, kDutyGap, kMaxDuty);
    return speed || duty;
}
