/*
 * Rounds doubles to int and converts plane vectors to and from polar form in degrees. ToPolar
 * takes its length from Hypot, and FromPolar undoes ToPolar up to rounding error.
 */
#include "foundation/MathUtils.h"

#include <climits>
#include <cmath>

namespace Utils {

namespace {
constexpr double kDegToRad = 0.017453292519943295;
constexpr double kRadToDeg = 57.29577951308232;
} // namespace

int RoundToInt(double value)
{
    // Halves go towards positive infinity: 2.5 gives 3 and -2.5 gives -2.
    const double r = std::floor(value + 0.5);
    // Both range tests below are false for NaN, and casting NaN to int is undefined.
    if (std::isnan(r))
        return 0;
    if (r >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (r <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(r);
}

double Hypot(double a, double b)
{
    return std::sqrt(a * a + b * b);
}

double Hypot3(double a, double b, double c)
{
    return std::sqrt(a * a + b * b + c * c);
}

void ToPolar(double dx, double dy, double* angleDeg, double* length)
{
    const double len = Hypot(dx, dy);
    *length = len;
    if (len == 0.0) {
        *angleDeg = 0.0;
        return;
    }
    double angle;
    // Take the inverse function away from the ends of its range.
    if (std::fabs(dx) > std::fabs(dy)) {
        const double a = std::asin(dy / len) * kRadToDeg;
        // asin covers only -90 to 90, so the signs pick the quadrant: (-2, -1) gives a = -26.57
        // and an angle of 206.57.
        if (dx < 0)
            angle = 180.0 - a;
        else if (dy < 0)
            angle = 360.0 + a;
        else
            angle = a;
    } else {
        const double a = std::acos(dx / len) * kRadToDeg;
        angle = dy < 0 ? 360.0 - a : a;
    }
    // A tiny negative dy rounds 360 + a up to 360: keep the range [0, 360).
    *angleDeg = angle >= 360.0 ? angle - 360.0 : angle;
}

void FromPolar(double angleDeg, double length, double* x, double* y)
{
    const double a = angleDeg * kDegToRad;
    *x = std::cos(a) * length;
    *y = std::sin(a) * length;
}

} // namespace Utils
