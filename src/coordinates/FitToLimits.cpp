/*
 * Applies the lower limit first and the upper one last.
 */
#include "coordinates/FitToLimits.h"

#include "foundation/LogMessage.h"

void FitToLimits(double min, double* value, double max)
{
    // Negated so that a NaN limit is reported too.
    if (!(max >= min))
        LogMessage(LogOffsets | LogError, "Check failed: min <= max in FitToLimits: FitToLimits min>max");
    if (min > *value)
        *value = min;
    if (*value > max)
        *value = max;
}
