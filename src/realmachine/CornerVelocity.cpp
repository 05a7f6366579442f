/*
 * Computes how fast a path may pass the point between two moves. CornerAngle measures the change
 * of direction, and MaxCornerVelocity turns it into a velocity: when blending, from the
 * acceleration and the path tolerance, otherwise from the velocity jump each axis may take. Rotary
 * axes get a separate check when blending, since the angle may come from the linear axes alone.
 * All limits arrive in CornerLimits, and the moves are direction vectors whose length also matters
 * when blending.
 */
#include "realmachine/CornerVelocity.h"

#include "foundation/LogMessage.h"
#include "interpreter/MotionLimits.h"
#include "realmachine/CornerLimits.h"

#include <cmath>
#include <limits>

namespace {

constexpr double DegToRad = 0.017453292519943295;
constexpr double RadToDeg = 57.29577951308232;
constexpr int LogCorner = 0x803;

// Turns the drum's rotary component into the tangential motion it causes at point.
void DrumToTangential(const CornerLimits& limits, const AxisVector& point, AxisVector& v)
{
    const XyzVector& c = limits.drumCentre;
    if (limits.drumAxis == 0) {
        // The rotation about X adds the cross product of angular motion and radius: with dz = 50,
        // a move of 1 degree in A changes Y by about -0.87. The rotary component itself stays in
        // v.
        const double w = v[3] * DegToRad;
        const double dy = point[1] - c.y;
        const double dz = point[2] - c.z;
        v[1] -= dz * w;
        v[2] += dy * w;
    } else if (limits.drumAxis == 1) {
        const double w = v[4] * DegToRad;
        const double dz = point[2] - c.z;
        const double dx = point[0] - c.x;
        v[2] -= dx * w;
        v[0] += dz * w;
    }
}

// Cosine of the angle between a and b over the given channels; false when
// either has no length there.
bool Cosine(const AxisVector& a, const AxisVector& b, const int* channels, int n, double& c)
{
    double dot = 0.0;
    double la = 0.0;
    double lb = 0.0;
    for (int k = 0; k < n; ++k) {
        const int i = channels[k];
        // A negative channel means the axis is not configured; the caller then falls back to all
        // nine axes.
        if (i < 0)
            return false;
        dot += a[i] * b[i];
        la += a[i] * a[i];
        lb += b[i] * b[i];
    }
    if (la <= 0.0 || lb <= 0.0)
        return false;
    c = dot / std::sqrt(la * lb);
    return true;
}

} // namespace

double CornerAngle(const CornerLimits& limits, const AxisVector& a, const AxisVector& point, const AxisVector& b)
{
    // Works on copies, so the nine-axis fallback also sees the tangential motion while the
    // caller's moves stay unchanged.
    AxisVector ta = a;
    AxisVector tb = b;
    if (a[3] != 0.0 || a[4] != 0.0 || b[3] != 0.0 || b[4] != 0.0) {
        DrumToTangential(limits, point, ta);
        DrumToTangential(limits, point, tb);
    }
    static constexpr int All[] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    double c = 1.0;
    bool defined = false;
    if (limits.twoAxisPairs) {
        const int uv[] = {limits.uChannel, limits.vChannel};
        double c1 = 0.0;
        double c2 = 0.0;
        defined = Cosine(ta, tb, All, 2, c1) && Cosine(ta, tb, uv, 2, c2);
        // The smaller cosine belongs to the larger angle, so the sharper of the two pairs decides.
        // If a pair is undefined, the fallback below replaces this value.
        c = std::min(c1, c2);
    } else {
        defined = Cosine(ta, tb, All, 3, c);
    }
    if (!defined && !Cosine(ta, tb, All, 9, c))
        return 0.0; // a zero move has no corner
    // Rounding can push the cosine slightly outside -1..1, where acos would return NaN.
    if (c >= 1.0)
        return 0.0;
    if (c <= -1.0)
        return 180.0;
    return std::acos(c) * RadToDeg;
}

bool RotaryCornerTooSharp(const CornerLimits& limits, AxisVector a, AxisVector b)
{
    bool rotary = false;
    for (int i = 3; i <= 5; ++i)
        rotary = rotary || a[i] != 0.0 || b[i] != 0.0;
    if (!rotary)
        return false;
    NormalizeDirection(a);
    NormalizeDirection(b);
    // The limit applies to the change of each normalized component: a bend angle of 30 degrees
    // allows 0.5, so a component going from 0 to 0.6 is too sharp.
    const double s = std::sin(limits.maxBendAngle * DegToRad);
    for (int i = 3; i <= 5; ++i)
        if (std::fabs(b[i] - a[i]) > s)
            return true;
    return false;
}

// vel only decides whether a limit gets logged. The result is not clamped to it, so the caller has
// to take the lower of the two.
double MaxCornerVelocity(const CornerLimits& limits, const AxisVector& a, const AxisVector& point, const AxisVector& b,
                         double vel)
{
    const double angle = CornerAngle(limits, a, point, b);
    if (limits.blending) {
        if (angle > limits.maxBendAngle || RotaryCornerTooSharp(limits, a, b)) {
            LogMessage(LogCorner, "MaxCornerVelocity angle=%f limit=angle", angle);
            return 0.0;
        }
        // A straight transition has no limit, and returning here keeps the divisions below away
        // from a zero angle.
        if (angle < std::numeric_limits<double>::epsilon())
            return std::numeric_limits<double>::max();
        // The blend filter's deviation and the centripetal acceleration of an
        // arc through the corner both bound the velocity; the lower one wins.
        const double vFilter = 163.923048454 * std::sqrt(limits.cvAcceler * limits.trajectTol) / angle;
        // Short moves and sharp corners give a small radius and so a low velocity: two moves of
        // length 10 at 90 degrees give r = 6.37, and an acceleration of 500 then allows about 56.
        const double r = 28.64788975654116 * (a.Length() + b.Length()) / angle;
        const double vFcp = std::sqrt(limits.cvAcceler * r);
        if (vFcp < vFilter) {
            if (vel > vFcp)
                LogMessage(LogCorner, "MaxCornerVelocity angle=%f vel=%f limit=Fcp r=%f", angle, vFcp, r);
            return vFcp;
        }
        if (vel > vFilter)
            LogMessage(LogCorner, "MaxCornerVelocity angle=%f vel=%f limit=filter", angle, vFilter);
        return vFilter;
    }
    if (angle > limits.maxStopAngle) {
        LogMessage(LogCorner, "MaxCornerVelocity angle=%f limit=angle", angle);
        return 0.0;
    }
    double v = limits.maxVelocity;
    AxisVector na = a;
    AxisVector nb = b;
    NormalizeDirection(na);
    NormalizeDirection(nb);
    for (int i = 0; i < AxisVector::Size; ++i) {
        // The jump is measured at the already reduced v, which only falls, so axes handled earlier
        // stay within their limits. From pure X to pure Y at 100 with a jump limit of 20, X lowers
        // v to 20 and Y then needs no further cut.
        const double jump = std::fabs(nb[i] - na[i]) * v;
        if (jump > limits.maxJumpVel[i])
            v = limits.maxJumpVel[i] / jump * v;
    }
    if (vel > v)
        LogMessage(LogCorner, "MaxCornerVelocity angle=%f vel=%f limit=jerk", angle, v);
    return v;
}
