#pragma once

namespace Utils {

// floor(value + 0.5) as int; values beyond the int range are clamped, NaN gives 0.
int RoundToInt(double value);
// sqrt(a*a + b*b)
double Hypot(double a, double b);
// sqrt(a*a + b*b + c*c), the third square added last
double Hypot3(double a, double b, double c);

// Plane vector to angle in degrees [0, 360) from +X towards +Y, and length.
void ToPolar(double dx, double dy, double* angleDeg, double* length);
// Angle in degrees and length to a plane vector.
void FromPolar(double angleDeg, double length, double* x, double* y);

} // namespace Utils
