/*
 * Turns an arc's sweep, in either direction, into a whole number of line steps.
 */
#include "toolpath/ArcSteps.h"

#include <cmath>

int ArcSteps(double sweepDegrees, double radius)
{
    const double sweep = std::fabs(sweepDegrees);
    if (!std::isfinite(sweep) || !std::isfinite(radius))
        return 0;
    double steps = sweep / 5.0;
    if (radius < 0.1)
        steps = sweep / 5.0 * 2.0;
    else if (radius > 100.0)
        steps = sweep;
    // Rounds down: at radius 10, 12 degrees give 2 steps and 4 degrees give 0.
    return static_cast<int>(steps);
}
