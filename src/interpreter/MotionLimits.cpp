/*
 * Checks points, lines and arcs against the soft limits and the keep-out area, lowers speeds to
 * what the axes allow, and works out arc geometry. Checks of program coordinates first go through
 * the state's active transformation, since limits and keep-out area are compared in machine
 * coordinates. PlanArc joins the arc steps: angles and radii come first, then the extents and
 * their limit code, and the last result is kept per thread for an identical request. Comparisons
 * of positions allow for PositionTolerance, and settings are read through shared snapshots or
 * reader callbacks.
 */
#include "interpreter/MotionLimits.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "coordinates/Transformation.h"
#include "coordinates/TransformationConverter.h"
#include "foundation/ArcExtents.h"
#include "foundation/LogFilter.h"
#include "foundation/LogMessage.h"
#include "foundation/MathUtils.h"
#include "interpreter/Condition.h"
#include "interpreter/MachineState.h"
#include "parameters/AxisMapping.h"
#include "parameters/AxisParameters.h"
#include "parameters/GeneralSettings.h"
#include "parameters/MachineKinds.h"
#include "parameters/SettingsPin.h"

namespace {

// Direction components up to this size are treated as zero, so they neither limit a move nor serve
// as a divisor.
constexpr double Epsilon = DBL_EPSILON;
// Starting value for minimum searches; a result still this large means that nothing set a limit.
constexpr double Largest = DBL_MAX;

// Without an active transformation, work and machine coordinates are the same and the vector is
// returned unchanged.
AxisVector LimitsToMachine(const MachineState& state, const AxisVector& work)
{
    const Transformation* t = state.GetActiveTrans();
    return t != nullptr ? t->WorkToMachine(work) : work;
}

// X, Y and Z of LimitsToMachine(state, work): a move's check needs no more.
void LimitsToMachineXyz(const MachineState& state, const AxisVector& work, double xyz[3])
{
    if (const Transformation* t = state.GetActiveTrans()) {
        t->WorkToMachineXyz(work, xyz);
        return;
    }
    for (int i = 0; i < 3; ++i)
        xyz[i] = work[i];
}

// X, Y and Z of a code below the soft minimum, above the soft maximum or 0.
int CheckXyzBox(const MachineState& state, const double* lo, const double* hi, double tol)
{
    // lo and hi are opposite corners of a box; a single point is passed as both. The first axis
    // out of range decides the code, with its minimum tested before its maximum: Z too low gives
    // LimitBelow + 2.
    double min[3], max[3];
    state.GetXyzLimits(min, max);
    for (int i = 0; i < 3; ++i) {
        if (lo[i] < min[i] - tol)
            return LimitBelow + i;
        if (hi[i] > max[i] + tol)
            return LimitAbove + i;
    }
    return LimitInside;
}

} // namespace

// Compares axis by axis, not by distance, so each of the nine components may differ by up to the
// tolerance.
bool AxisVectorsEqual(const AxisVector& a, const AxisVector& b)
{
    const double tol = PositionTolerance();
    for (int i = 0; i < 9; ++i)
        if (std::fabs(a[i] - b[i]) > tol)
            return false;
    return true;
}

// Takes p as machine coordinates, since no transformation is applied here, and tests all nine axes
// rather than only X, Y and Z.
bool WithinSoftLimits(const MachineState& state, const AxisVector& p)
{
    const double tol = PositionTolerance();
    for (int i = 0; i < 9; ++i) {
        if (p[i] < state.GetAxisMin(i) - tol)
            return false;
        if (p[i] > state.GetAxisMax(i) + tol)
            return false;
    }
    return true;
}

// Only the end point is tested against the soft limits. A straight line between two points inside
// a box stays inside it, so the start has to be within the limits already. A soft limit code takes
// precedence over the keep-out code.
int CheckSoftLimits(const MachineState& state, bool transform, const AxisVector& from, const AxisVector& to,
                    bool checkKeepOut)
{
    double xyz[3];
    if (transform) {
        LimitsToMachineXyz(state, to, xyz);
    } else {
        for (int i = 0; i < 3; ++i)
            xyz[i] = to[i];
    }
    if (const int code = CheckXyzBox(state, xyz, xyz, PositionTolerance()))
        return code;
    // The start is needed only for the keep-out test, so it is transformed only when that test
    // runs.
    if (checkKeepOut && ReadGeneralSettings([](const GeneralSettings& g) { return g.AtcHasKeepout; })) {
        const AxisVector start = transform ? LimitsToMachine(state, from) : from;
        if (SegmentHitsKeepOutArea(XyzVector(start[0], start[1], start[2]), XyzVector(xyz[0], xyz[1], xyz[2])))
            return LimitKeepOut;
    }
    return LimitInside;
}

namespace {

// CheckArcSoftLimits on limits read already: X, Y, Z minimum then maximum,
// and the keep-out area's minimum then maximum, or null without one.
int ArcBoxCode(const Transformation* t, const XyzVector& start, const XyzVector& centre, const XyzVector& end,
               bool clockwise, int normalAxis, double radius, double startAngle, double endAngle, double sweep,
               const double limits[6], double tol, const double* keepOut)
{
    // lo and hi become the corners of a box around the whole arc, not just its ends. With a
    // transformation the converter is handed to the extent calculation, so that the box is in the
    // coordinates of the limits.
    XyzVector lo, hi;
    if (t != nullptr) {
        const TransformationConverter converter(*t);
        Utils::ArcExtents(&converter, start, centre, end, clockwise, normalAxis, radius, startAngle, endAngle, sweep,
                          &lo, &hi);
    } else {
        Utils::ArcExtents(nullptr, start, centre, end, clockwise, normalAxis, radius, startAngle, endAngle, sweep, &lo,
                          &hi);
    }
    for (int i = 0; i < 3; ++i) {
        if (lo[i] < limits[i] - tol)
            return LimitBelow + i;
        if (hi[i] > limits[3 + i] + tol)
            return LimitAbove + i;
    }
    if (keepOut == nullptr)
        return LimitInside;
    // Two boxes are apart as soon as they are apart on one axis; only an overlap on all three
    // reaches LimitKeepOut. The arc is represented by its bounding box, so an arc curving round a
    // corner of the area can be reported as well.
    for (int i = 0; i < 3; ++i)
        if (lo[i] > keepOut[3 + i] || hi[i] < keepOut[i])
            return LimitInside;
    return LimitKeepOut;
}

// The keep-out area as ArcBoxCode takes it; false without one.
bool ReadKeepOut(double box[6])
{
    // The box is left unwritten when there is no area, so a caller must use the result before
    // reading it.
    return ReadGeneralSettings([&](const GeneralSettings& g) {
        if (!g.AtcHasKeepout)
            return false;
        for (int i = 0; i < 3; ++i) {
            box[i] = g.AtcKeepoutMin[i];
            box[3 + i] = g.AtcKeepoutMax[i];
        }
        return true;
    });
}

} // namespace

int CheckArcSoftLimits(const MachineState& state, const XyzVector& start, const XyzVector& centre, const XyzVector& end,
                       bool clockwise, int normalAxis, double radius, double startAngle, double endAngle, double sweep)
{
    double limits[6], keepOut[6];
    // The minimums fill elements 0 to 2 and the maximums 3 to 5, the layout ArcBoxCode indexes
    // with 3 + i.
    state.GetXyzLimits(limits, limits + 3);
    const double tol = PositionTolerance();
    const bool withKeepOut = ReadKeepOut(keepOut);
    return ArcBoxCode(state.GetActiveTrans(), start, centre, end, clockwise, normalAxis, radius, startAngle, endAngle,
                      sweep, limits, tol, withKeepOut ? keepOut : nullptr);
}

// Distances are multiples of direction, true lengths only if it has length 1. Backward is zero or
// negative. With limits 0 to 100, position 30 and direction -2, the axis runs towards 0: forward
// is (0 - 30) / -2 = 15 and backward (100 - 30) / -2 = -35.
void DistanceToSoftLimits(const MachineState& state, const AxisVector& position, const AxisVector& direction,
                          double& backward, double& forward)
{
    double fwd = Largest, bwd = -Largest;
    bool fwdSet = false, bwdSet = false;
    for (int i = 0; i < 9; ++i) {
        const double d = direction[i];
        // An axis that does not move reaches no limit, and skipping it avoids a division by zero.
        if (d == 0.0)
            continue;
        const double ahead = d > 0 ? state.GetAxisMax(i) : state.GetAxisMin(i);
        const double behind = d > 0 ? state.GetAxisMin(i) : state.GetAxisMax(i);
        const double f = (ahead - position[i]) / d;
        const double b = (behind - position[i]) / d;
        // Going forward the nearest limit is the smallest value; going backward it is the largest,
        // as those values are negative.
        if (f < fwd) {
            fwd = f;
            fwdSet = true;
        }
        if (b > bwd) {
            bwd = b;
            bwdSet = true;
        }
    }
    // A position already beyond a limit gives a negative forward or positive backward value, which
    // becomes 0: no travel that way. A zero direction gives 0 for both.
    forward = fwdSet && fwd > 0 ? fwd : 0.0;
    backward = bwdSet && bwd < 0 ? bwd : 0.0;
}

bool InRectangle(double x, double y, double xmin, double ymin, double xmax, double ymax, bool shrink)
{
    const double d = shrink ? -PositionTolerance() : PositionTolerance();
    return x > xmin - d && x < xmax + d && y > ymin - d && y < ymax + d;
}

bool InKeepOutArea(const XyzVector& p, bool shrink)
{
    // The local pointer keeps this snapshot alive while the references below point into it.
    const std::shared_ptr<const GeneralSettings> settings = TheGeneralSettings();
    const GeneralSettings& gs = *settings;
    if (!gs.AtcHasKeepout)
        return false;
    const XyzVector& lo = gs.AtcKeepoutMin;
    const XyzVector& hi = gs.AtcKeepoutMax;
    const double d = shrink ? -PositionTolerance() : PositionTolerance();
    return InRectangle(p.x, p.y, lo.x, lo.y, hi.x, hi.y, shrink) && p.z > lo.z - d && p.z < hi.z + d;
}

// The third coordinate of each point is the one across the plane; the first two lie in it and are
// interpolated. From a3 = 10 to b3 = 0 with level 4, f is -6 / -10 = 0.6, so a1 = 0 and b1 = 20
// give c1 = 12. c1 and c2 are written only when the result is true.
bool PlaneCrossing(double a1, double a2, double a3, double b1, double b2, double b3, double& c1, double& c2,
                   double level)
{
    // A segment parallel to the plane has no single crossing point, and the division below would
    // be by zero.
    if (a3 == b3)
        return false;
    const double e = level - a3;
    const double f = e / (b3 - a3);
    // A start within the tolerance of the plane counts as crossing it whatever f is, so rounding
    // does not hide a move that begins on a face.
    if (std::fabs(e) > PositionTolerance() && (f < 0.0 || f > 1.0))
        return false;
    c1 = a1 + (b1 - a1) * f;
    c2 = a2 + (b2 - a2) * f;
    return true;
}

bool SegmentHitsKeepOutArea(const XyzVector& p, const XyzVector& q)
{
    const std::shared_ptr<const GeneralSettings> settings = TheGeneralSettings();
    const GeneralSettings& gs = *settings;
    if (!gs.AtcHasKeepout)
        return false;
    const XyzVector& lo = gs.AtcKeepoutMin;
    const XyzVector& hi = gs.AtcKeepoutMax;
    // Quick way out: with both ends beyond the same face, the straight line between them cannot
    // touch the area.
    for (int i = 0; i < 3; ++i) {
        if (p[i] > hi[i] && q[i] > hi[i])
            return false;
        if (p[i] < lo[i] && q[i] < lo[i])
            return false;
    }
    double c1 = 0, c2 = 0;
    // Z faces
    if (PlaneCrossing(p.x, p.y, p.z, q.x, q.y, q.z, c1, c2, hi.z) ||
        PlaneCrossing(p.x, p.y, p.z, q.x, q.y, q.z, c1, c2, lo.z)) {
        if (InRectangle(c1, c2, lo.x, lo.y, hi.x, hi.y, false))
            return true;
    }
    // X faces, crossing in (z, y)
    if (PlaneCrossing(p.z, p.y, p.x, q.z, q.y, q.x, c1, c2, hi.x) ||
        PlaneCrossing(p.z, p.y, p.x, q.z, q.y, q.x, c1, c2, lo.x)) {
        if (InRectangle(c1, c2, lo.z, lo.y, hi.z, hi.y, false))
            return true;
    }
    // Y faces, crossing in (x, z)
    if (PlaneCrossing(p.x, p.z, p.y, q.x, q.z, q.y, c1, c2, hi.y) ||
        PlaneCrossing(p.x, p.z, p.y, q.x, q.z, q.y, c1, c2, lo.y)) {
        if (InRectangle(c1, c2, lo.x, lo.z, hi.x, hi.z, false))
            return true;
    }
    // Catches a segment lying wholly inside the area, which crosses none of the faces.
    return InKeepOutArea(q, false);
}

// Shortens the move by changing to; from stays, and so do the axes after the first three. The
// result is true when to was set, which includes a move stopped at its own start.
bool ClipAtKeepOutArea(const XyzVector& from, AxisVector& to)
{
    const std::shared_ptr<const GeneralSettings> settings = TheGeneralSettings();
    const GeneralSettings& gs = *settings;
    if (!gs.AtcHasKeepout)
        return false;
    // The shrunk area is used so that a start on the surface does not count as inside and the move
    // can still lead away.
    if (InKeepOutArea(from, true)) {
        to[0] = from.x;
        to[1] = from.y;
        to[2] = from.z;
        return true;
    }
    const XyzVector& lo = gs.AtcKeepoutMin;
    const XyzVector& hi = gs.AtcKeepoutMax;
    bool changed = false;
    double c1 = 0, c2 = 0;
    // axis: the face's axis; (u, v) the in-face coordinate axes in PlaneCrossing order.
    auto face = [&](int axis, int u, int v, double level) {
        if (!PlaneCrossing(from[u], from[v], from[axis], to[u], to[v], to[axis], c1, c2, level))
            return;
        const double umin = lo[u], vmin = lo[v], umax = hi[u], vmax = hi[v];
        if (!InRectangle(c1, c2, umin, vmin, umax, vmax, false))
            return;
        // The end moves to the crossing, so later faces are tested against the shortened move.
        // From Z 50 to Z 0 with the top at 20, f is 0.6; an X running from 0 to 10 then ends at 6.
        to[u] = c1;
        to[v] = c2;
        to[axis] = level;
        changed = true;
    };
    // A move can enter only through a face it is heading for: downwards that is the top, upwards
    // the bottom. X and Y follow the same pattern.
    if (to[2] < from.z)
        face(2, 0, 1, hi.z);
    if (to[2] > from.z)
        face(2, 0, 1, lo.z);
    if (to[0] < from.x)
        face(0, 2, 1, hi.x);
    if (to[0] > from.x)
        face(0, 2, 1, lo.x);
    if (to[1] < from.y)
        face(1, 0, 2, hi.y);
    if (to[1] > from.y)
        face(1, 0, 2, lo.y);
    return changed;
}

void NormalizeDirection(AxisVector& v)
{
    // Read per move: the settings without copies of their pointers.
    const bool foam =
        ReadGeneralSettings([](const GeneralSettings& g) { return g.MachineType == MachineKinds::FoamCutter; });
    const double sum = ReadAxisMapping([&](const AxisMapping& mapping) {
        // One bit for each of the nine channels: 511 selects all of them, and 508 leaves out bits
        // 0 and 1, which are X and Y.
        unsigned mask = 511;
        if (foam) {
            const int u = mapping.GetChannelOfLetter('U');
            const int w = mapping.GetChannelOfLetter('V');
            const double hxy = std::hypot(v[0], v[1]);
            const double huv = (u >= 0 && w >= 0) ? std::hypot(v[u], v[w]) : 0.0;
            // Only the longer of the two travels sets the length. With X, Y = 3, 4 and 6, 8 on the
            // other pair, and no further motion, the length is 10 and not the root of 125. Both
            // pairs are then divided by it.
            if (huv > hxy) {
                mask = 508;
            } else {
                if (u >= 0)
                    mask &= ~(1u << u);
                if (w >= 0)
                    mask &= ~(1u << w);
            }
        }
        // Unused channels do not add to the length, though their components are scaled along with
        // the others.
        double squares = 0.0;
        for (int i = 0; i < 9; ++i)
            if ((mask & (1u << i)) != 0 && mapping.IsChannelUsed(i))
                squares += v[i] * v[i];
        return squares;
    });
    const double length = std::sqrt(sum);
    // Too short to have a usable direction: the zero vector is returned instead of dividing by
    // almost nothing. The callers below then find no moving axis.
    if (length < 0.5 * PositionTolerance()) {
        v = AxisVector();
        return;
    }
    v *= 1.0 / length;
}

// An acceleration a along the unit direction asks a * |d[i]| of axis i, so the weakest quotient
// decides. With d = (0.6, 0.8) and axis values 600 and 400, the quotients are 1000 and 500, and
// the result is 500. A direction without motion returns Largest.
double MaxAccelerationAlong(AxisVector d)
{
    NormalizeDirection(d);
    return ReadAxisParameters([&](const AxisParameters& axes) {
        double result = Largest;
        for (int i = 0; i < 9; ++i)
            if (std::fabs(d[i]) > Epsilon)
                result = std::min(result, axes.Axis[i].WorkAcceler / std::fabs(d[i]));
        return result;
    });
}

// Only ever lowers velocity, and leaves the caller's direction as it is because a copy is
// normalized.
void LimitVelocityByAxes(const AxisVector& direction, double& velocity)
{
    AxisVector d = direction;
    NormalizeDirection(d);
    ReadAxisParameters([&](const AxisParameters& axes) {
        for (int i = 0; i < 9; ++i) {
            if (std::fabs(d[i]) <= Epsilon)
                continue;
            // The axis's share of the speed. With velocity 100 and d[i] = 0.8 it is 80; a maximum
            // of 40 brings velocity to 50. Later axes are tested with the lowered value.
            const double a = std::fabs(d[i]) * velocity;
            const double vmax = axes.Axis[i].MaxVelocity;
            if (a > vmax)
                velocity = vmax / a * velocity;
        }
        return 0;
    });
}

double MinWorkAccelXYZ()
{
    const AxisParams* a = TheAxisParameters()->Axis;
    return std::min({a[0].WorkAcceler, a[1].WorkAcceler, a[2].WorkAcceler});
}

double MinStopAccelXYZ()
{
    const AxisParams* a = TheAxisParameters()->Axis;
    return std::min({a[0].StopAcceler, a[1].StopAcceler, a[2].StopAcceler});
}

namespace {

// Declared ahead because CheckCircularVelocity calls it before its definition.
void LowerCircularVelocity(const AxisParameters& ap, const GeneralSettings& gs, const Transformation* trans,
                           int normalAxis, double planeLength, double helix, double radius, double& feed);

} // namespace

void CheckCircularVelocity(const Transformation* trans, int normalAxis, double planeLength, double helix, double radius,
                           double& feed)
{
    // The plane length is a divisor later on; written this way, the test rejects NaN as well as
    // zero and negative lengths. feed then stays as it was.
    if (normalAxis < 0 || normalAxis > 2 || !(planeLength > 0.0))
        return;
    // Read in place (no copies of the shared records: this runs per arc).
    ReadAxisParameters([&](const AxisParameters& ap) {
        return ReadGeneralSettings([&](const GeneralSettings& gs) {
            LowerCircularVelocity(ap, gs, trans, normalAxis, planeLength, helix, radius, feed);
            return 0;
        });
    });
}

namespace {

void LowerCircularVelocity(const AxisParameters& ap, const GeneralSettings& gs, const Transformation* trans,
                           int normalAxis, double planeLength, double helix, double radius, double& feed)
{
    // k turns a speed in the arc's plane into one along the helix. With a plane length of 30 and a
    // helix of 40 the path is 50, so a plane limit of 60 allows a feed of 100.
    const double path = std::hypot(planeLength, helix);
    const double k = path / planeLength;
    // When enabled, the general setting replaces the axis accelerations altogether; it is not
    // combined with them as a minimum.
    auto accel = [&](int a) { return gs.CvAccLimited ? gs.CvAcceler : ap.Axis[a].WorkAcceler; };
    auto lower = [&](double limit, const char* what) {
        if (limit > 0.0 && limit < feed) { // an unset limit (0) is none
            feed = limit;
            LogMessage(0x804, "CheckCircularVelocity limit=%s %f", what, feed);
        }
    };
    // In a tilted plane the arc's directions no longer match single machine axes, so the weakest
    // of X, Y and Z stands for all of them.
    if (trans != nullptr && trans->IsTilted()) {
        double vmax = Largest, acc = Largest;
        for (int a = 0; a < 3; ++a) {
            vmax = std::min(vmax, ap.Axis[a].MaxVelocity);
            acc = std::min(acc, ap.Axis[a].WorkAcceler);
        }
        if (gs.CvAccLimited)
            acc = gs.CvAcceler;
        lower(vmax, "XY");
        lower(k * std::sqrt(std::max(0.0, acc) * std::fabs(radius)), "centripedal");
        return;
    }
    // The two axes of the plane in cyclic order: normal axis 2 gives 0 and 1, normal axis 1 gives
    // 2 and 0.
    const int a1 = (normalAxis + 1) % 3;
    const int a2 = (normalAxis + 2) % 3;
    lower(k * std::min(ap.Axis[a1].MaxVelocity, ap.Axis[a2].MaxVelocity), "XY");
    if (std::fabs(helix) > 0.0)
        lower(ap.Axis[normalAxis].MaxVelocity * path / std::fabs(helix), "Z");
    // Motion on a circle needs the acceleration v * v / radius, so v is at most the root of
    // acceleration times radius: 400 and 25 give 100. The inner maximum keeps a negative setting
    // out of the root.
    lower(k * std::sqrt(std::max(0.0, std::min(accel(a1), accel(a2))) * std::fabs(radius)), "centripedal");
}

} // namespace

double ToleranceBlendTime()
{
    const double accel = MinWorkAccelXYZ();
    // Unconfigured accelerations would give an infinite time.
    if (accel <= 0.0)
        return 0.0;
    // Solves tolerance = accel * t * t / 8 for t: a tolerance of 0.02 with an acceleration of 400
    // gives 0.02.
    return std::sqrt(8.0 * TheGeneralSettings()->TrajectTol / accel);
}

// The centre lies on the perpendicular through the chord's midpoint, at the distance that
// completes the right triangle of radius and half chord. From (0,0) to (6,0) with radius 5, h is 3
// and d is 4; counter-clockwise the centre is (3,4), clockwise (3,-4). A negative radius swaps the
// side and so selects the longer arc. cx and cy are unchanged on false.
bool ArcCenterFromRadius(double sx, double sy, double ex, double ey, double radius, bool clockwise, double& cx,
                         double& cy)
{
    const double mx = 0.5 * (sx + ex), my = 0.5 * (sy + ey);
    const double h = std::hypot(mx - sx, my - sy);
    // With equal start and end the chord has no direction, so the radius alone cannot fix a
    // centre.
    if (h == 0.0 || radius == 0.0)
        return false;
    const double tol = PositionTolerance();
    const double r = std::fabs(radius);
    // A chord about as long as the diameter makes a half circle around its midpoint. Taking that
    // directly also keeps the root below from getting a negative value through rounding.
    if (h > r - tol) {
        if (h > r + tol)
            return false;
        cx = mx;
        cy = my;
        return true;
    }
    const double ux = (mx - sx) / h, uy = (my - sy) / h;
    double d = std::sqrt(radius * radius - h * h);
    if (clockwise == (radius < 0))
        d = -d;
    cx = mx + uy * d;
    cy = my - ux * d;
    return true;
}

bool CheckRadiusOk(double sx, double sy, double& cx, double& cy, double ex, double ey)
{
    // Checked first: the formatting call costs more than the check itself, once per arc.
    if (LogFilter::Pass(0x44))
        LogMessage(0x44, "CheckRadiusOk S=(%f,%f) C=(%f,%f) E=(%f,%f)", sx, sy, cx, cy, ex, ey);
    const double kx = ex - sx, ky = ey - sy;
    const double chord = std::hypot(kx, ky);
    // An end within half a step of the start closes a full circle about the
    // programmed centre; moving the centre onto the bisector of so short a
    // chord would throw it far off.
    if (chord < PositionTolerance())
        return true;
    const double centerTol = ReadGeneralSettings([](const GeneralSettings& g) { return g.CenterTolerance; });
    // The programmed centre must be about equally far from both ends; a larger difference rejects
    // the arc with the centre untouched.
    const double diff = std::fabs(std::hypot(cx - sx, cy - sy) - std::hypot(cx - ex, cy - ey));
    if (diff > centerTol)
        return false;
    // The shift onto the bisector grows as the chord shrinks. Beyond the centre
    // tolerance the programmed centre stays and the radius runs from the start
    // to the end radius along the sweep.
    const double t = 0.5 - ((cx - sx) * kx + (cy - sy) * ky) / (chord * chord);
    // t is the shift along the chord, as a fraction of it, that puts the centre level with the
    // chord's middle. For a chord from (0,0) to (10,0) and centre (5.01,5), t is -0.001 and the
    // centre moves to (5,5), equally far from both ends.
    if (std::fabs(t) * chord <= centerTol) {
        cx += t * kx;
        cy += t * ky;
    }
    return true;
}

// Angles are in degrees and sweep comes out positive in either direction. The angles are shifted
// to agree with it: counter-clockwise the end is start plus sweep, clockwise start minus sweep.
// radius is the distance from the centre to the end point, not to the start.
void ArcAngles(double sx, double sy, double cx, double cy, double ex, double ey, bool clockwise, double& radius,
               double& startAngle, double& endAngle, double& sweep, double& tsx, double& tsy, double& tex, double& tey)
{
    const double dsx = sx - cx, dsy = sy - cy, dex = ex - cx, dey = ey - cy;
    double startRadius = 0.0;
    Utils::ToPolar(dsx, dsy, &startAngle, &startRadius);
    Utils::ToPolar(dex, dey, &endAngle, &radius);
    // A zero radius has no direction: leave the tangents zero instead of dividing by it.
    double k = radius > 0.0 ? 1.0 / radius : 0.0;
    // An end within half a step of the start closes a full circle, also when
    // rounding puts it a hair ahead of the start.
    const bool closed = std::hypot(ex - sx, ey - sy) < PositionTolerance();
    if (!clockwise) {
        sweep = endAngle - startAngle;
        // An arc passing the zero angle: from 350 to 10 the difference is -340, so sweep becomes
        // 20 and the start -10.
        if (sweep <= 0.0) {
            sweep += 360.0;
            startAngle -= 360.0;
        }
    } else {
        sweep = startAngle - endAngle;
        k = -k;
        if (sweep <= 0.0) {
            sweep += 360.0;
            endAngle -= 360.0;
        }
    }
    // A tiny sweep here means that the end lies just past the start; 0.001 becomes 360.001. A
    // sweep already near a full turn is left alone.
    if (closed && sweep < 180.0) {
        sweep += 360.0;
        (clockwise ? endAngle : startAngle) -= 360.0;
    }
    // The tangent is the radius vector turned by a quarter, with k's sign giving the direction.
    // Counter-clockwise from (5,0) about the origin it is (0,1), clockwise (0,-1).
    tsx = -dsy * k;
    tsy = dsx * k;
    tex = -dey * k;
    tey = dex * k;
}

namespace {

// Everything a plan is worked out from, compared as bytes: the interpreter's
// state and the machine's are different objects, and settings snapshots come
// and go, so their values are compared.
// Filled field by field before use: no zeros written first.
struct PlanKey {
    XyzVector start, centre, end;
    double map[12];    // the transformation's affine form; zeros without one
    double limits[6];  // X, Y, Z soft minimum, then maximum, tool offset included
    double keepOut[6]; // the keep-out area's minimum and maximum; zeros without one
    double tolerance;
    int32_t plane;
    uint32_t flags; // clockwise, transformation, rotated, distorted, keep-out area
};
// The vectors and arrays make 34 doubles (9 + 12 + 6 + 6 + 1), and the two 32-bit fields add 8
// bytes. Padding would hold arbitrary bytes, and equal inputs could then compare as different. A
// new field needs this sum adjusted and must be filled in PlanArc.
static_assert(sizeof(PlanKey) == 34 * sizeof(double) + 8, "no padding: compared as bytes");

// key and plan mean something only while valid is true.
struct LastPlan {
    bool valid = false;
    PlanKey key;
    ArcPlan plan;
};

// One entry per thread, so no lock is needed and threads do not displace each other's plan.
thread_local LastPlan t_lastPlan;

} // namespace

// Returns the kept plan when the same arc is asked for again under the same conditions, and
// otherwise computes it. normalAxis must be 0 to 2; the plane's axes follow it in cyclic order.
ArcPlan PlanArc(const MachineState& state, const XyzVector& start, const XyzVector& centre, const XyzVector& end,
                bool clockwise, int normalAxis)
{
    // Without a pin another thread may change a setting between the key and
    // the work; a surface map has no affine form and may change without the node.
    const Transformation* t = state.GetActiveTrans();
    bool known = SettingsPin::Current() != nullptr && (t == nullptr || !t->IsSurfaceMapped());
    PlanKey key;
    if (known) {
        key.start = start;
        key.centre = centre;
        key.end = end;
        key.plane = normalAxis;
        key.flags = clockwise ? 1u : 0u;
        if (t != nullptr) {
            // If the transformation cannot be given in affine form, the key does not describe it
            // fully, so the plan is neither looked up nor kept.
            known = t->AffineXyz(key.map);
            key.flags |= 2u | (t->IsRotated() ? 4u : 0u) | (t->IsDistorted() ? 8u : 0u);
        } else {
            std::memset(key.map, 0, sizeof key.map);
        }
        state.GetXyzLimits(key.limits, key.limits + 3);
        key.tolerance = PositionTolerance();
        if (ReadKeepOut(key.keepOut))
            key.flags |= 16u;
        else
            std::memset(key.keepOut, 0, sizeof key.keepOut);
    }
    LastPlan& last = t_lastPlan;
    // Comparing bytes is stricter than comparing numbers: 0.0 and -0.0 differ, which merely costs
    // a new calculation.
    if (known && last.valid && std::memcmp(&key, &last.key, sizeof key) == 0)
        return last.plan;

    const int u = (normalAxis + 1) % 3, v = (normalAxis + 2) % 3;
    ArcPlan p;
    ArcAngles(start[u], start[v], centre[u], centre[v], end[u], end[v], clockwise, p.radius, p.startAngle, p.endAngle,
              p.sweep, p.tsu, p.tsv, p.teu, p.tev);
    p.startRadius = std::hypot(start[u] - centre[u], start[v] - centre[v]);
    // Start and end radius may differ slightly, so the larger one is used to have the extents
    // cover the whole arc.
    const double extent = std::max(p.radius, p.startRadius);
    // The key holds what the check reads.
    p.limits = known ? ArcBoxCode(t, start, centre, end, clockwise, normalAxis, extent, p.startAngle, p.endAngle,
                                  p.sweep, key.limits, key.tolerance, (key.flags & 16u) != 0 ? key.keepOut : nullptr)
                     : CheckArcSoftLimits(state, start, centre, end, clockwise, normalAxis, extent, p.startAngle,
                                          p.endAngle, p.sweep);
    // A plan that cannot be keyed also invalidates the one kept before, so the next call computes
    // afresh.
    last.valid = known;
    if (known) {
        last.key = key;
        last.plan = p;
    }
    return p;
}
