/*
 * Builds 4x4 transforms and applies them to points. Each factory starts from the identity that a
 * fresh Mat4 holds and overwrites only the elements that differ, with column c and row r at index
 * 4 * c + r. A product applies its right-hand matrix first: (A * B) moves a point by B, then by A.
 */
#include "toolpath/Mat4.h"

#include <cmath>

Mat4 Mat4::Frustum(double l, double r, double b, double t, double n, double f)
{
    Mat4 o;
    o.m[0] = static_cast<float>(2 * n / (r - l));
    o.m[5] = static_cast<float>(2 * n / (t - b));
    o.m[8] = static_cast<float>((r + l) / (r - l));
    o.m[9] = static_cast<float>((t + b) / (t - b));
    o.m[10] = static_cast<float>(-(f + n) / (f - n));
    // Puts -z into w, so that the division in Transform shrinks what lies farther away. A point at
    // z = -n comes out at depth -1, one at z = -f at 1.
    o.m[11] = -1.0f;
    o.m[14] = static_cast<float>(-2 * f * n / (f - n));
    // With the identity's 1 left here, w would be 1 - z instead of -z.
    o.m[15] = 0.0f;
    return o;
}

Mat4 Mat4::Ortho(double l, double r, double b, double t, double n, double f)
{
    Mat4 o;
    o.m[0] = static_cast<float>(2 / (r - l));
    o.m[5] = static_cast<float>(2 / (t - b));
    o.m[10] = static_cast<float>(-2 / (f - n));
    o.m[12] = static_cast<float>(-(r + l) / (r - l));
    o.m[13] = static_cast<float>(-(t + b) / (t - b));
    o.m[14] = static_cast<float>(-(f + n) / (f - n));
    return o;
}

Mat4 Mat4::Translation(double x, double y, double z)
{
    Mat4 o;
    o.m[12] = static_cast<float>(x);
    o.m[13] = static_cast<float>(y);
    o.m[14] = static_cast<float>(z);
    return o;
}

Mat4 Mat4::Scaling(double x, double y, double z)
{
    Mat4 o;
    o.m[0] = static_cast<float>(x);
    o.m[5] = static_cast<float>(y);
    o.m[10] = static_cast<float>(z);
    return o;
}

Mat4 Mat4::Rotation(double degrees, double x, double y, double z)
{
    const double a = degrees * 0.017453292519943295;
    const double c = std::cos(a), s = std::sin(a), t = 1 - c;
    Mat4 o;
    o.m[0] = static_cast<float>(x * x * t + c);
    o.m[1] = static_cast<float>(y * x * t + z * s);
    o.m[2] = static_cast<float>(x * z * t - y * s);
    o.m[4] = static_cast<float>(x * y * t - z * s);
    o.m[5] = static_cast<float>(y * y * t + c);
    o.m[6] = static_cast<float>(y * z * t + x * s);
    o.m[8] = static_cast<float>(x * z * t + y * s);
    o.m[9] = static_cast<float>(y * z * t - x * s);
    o.m[10] = static_cast<float>(z * z * t + c);
    return o;
}

Mat4 Mat4::operator*(const Mat4& o) const
{
    Mat4 r;
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row) {
            float v = 0.0f;
            for (int k = 0; k < 4; ++k)
                v += m[k * 4 + row] * o.m[col * 4 + k];
            r.m[col * 4 + row] = v;
        }
    return r;
}

void Mat4::Transform(const float in[3], float out[3]) const
{
    // Collected apart from out, so in and out may be the same array.
    float v[4];
    for (int row = 0; row < 4; ++row)
        v[row] = m[row] * in[0] + m[4 + row] * in[1] + m[8 + row] * in[2] + m[12 + row];
    // A point with w of 0 keeps its undivided coordinates instead of turning infinite or NaN.
    const float w = v[3] != 0.0f ? v[3] : 1.0f;
    for (int i = 0; i < 3; ++i)
        out[i] = v[i] / w;
}
