/*
 * Converts between volts and the torch-height control's step values by way of the divider; a
 * target voltage is truncated toward zero.
 */
#include "realmachine/ThcScale.h"

#include <cmath>

int32_t ThcScale::VoltageParameter(double volts, double divider)
{
    return static_cast<int32_t>(std::trunc(volts / divider * VoltageSteps));
}

double ThcScale::VoltageFromParameter(int32_t value, double divider)
{
    return divider * value / VoltageSteps;
}

double ThcScale::ArcVoltage(double reading, double divider)
{
    return reading * divider / DisplaySteps;
}
