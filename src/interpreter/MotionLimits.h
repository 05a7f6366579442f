#pragma once

#include "foundation/AxisVector.h"
#include "foundation/XyzVector.h"

class MachineState;
class Transformation;

// Soft limits, the tool changer's keep-out area, axis capacities along a
// direction and arc geometry shared by every producer and consumer of moves.
// None of these allocates, throws or locks.
//
// Limit codes: 0 inside, 512 + axis below the soft minimum, 256 + axis above the
// soft maximum (axis 0..2), 1024 the keep-out area.
enum LimitCode : int { LimitInside = 0, LimitAbove = 256, LimitBelow = 512, LimitKeepOut = 1024 };

bool AxisVectorsEqual(const AxisVector& a, const AxisVector& b);
bool WithinSoftLimits(const MachineState& state, const AxisVector& p);
int CheckSoftLimits(const MachineState& state, bool transform, const AxisVector& from, const AxisVector& to,
                    bool checkKeepOut);
int CheckArcSoftLimits(const MachineState& state, const XyzVector& start, const XyzVector& centre, const XyzVector& end,
                       bool clockwise, int normalAxis, double radius, double startAngle, double endAngle, double sweep);
// Path parameters along direction to the nearest soft limit ahead (>= 0) and behind (<= 0).
void DistanceToSoftLimits(const MachineState& state, const AxisVector& position, const AxisVector& direction,
                          double& backward, double& forward);

bool InRectangle(double x, double y, double xmin, double ymin, double xmax, double ymax, bool shrink);
bool InKeepOutArea(const XyzVector& p, bool shrink);
// Crossing of segment a-b with the plane where the third coordinate is level.
bool PlaneCrossing(double a1, double a2, double a3, double b1, double b2, double b3, double& c1, double& c2,
                   double level);
bool SegmentHitsKeepOutArea(const XyzVector& from, const XyzVector& to);
// Shortens to so the move stops at the face through which it would enter the area.
bool ClipAtKeepOutArea(const XyzVector& from, AxisVector& to);

void NormalizeDirection(AxisVector& v);
double MaxAccelerationAlong(AxisVector direction);
void LimitVelocityByAxes(const AxisVector& direction, double& velocity);
double MinWorkAccelXYZ();
double MinStopAccelXYZ();
// Lowers feed so an arc of the given in-plane length and helix height about the
// normal axis keeps within the axis velocities and the centripetal acceleration
// at radius; never raises it. A tilted transformation mixes the axes, so the
// smallest X, Y and Z limits apply.
void CheckCircularVelocity(const Transformation* trans, int normalAxis, double planeLength, double helix, double radius,
                           double& feed);
// Seconds for which a*t*t/8 equals the corner tolerance.
double ToleranceBlendTime();

bool ArcCenterFromRadius(double sx, double sy, double ex, double ey, double radius, bool clockwise, double& cx,
                         double& cy);
// False when start and end radius differ by more than the centre tolerance.
// Moves the centre onto the bisector of start and end only when that takes at
// most the centre tolerance; otherwise the arc keeps its centre and its radius
// changes evenly from start to end. An end within the position tolerance of the
// start is a full circle about the given centre.
bool CheckRadiusOk(double sx, double sy, double& cx, double& cy, double ex, double ey);
// The radius result is the end radius; the sweep is a full turn when the end
// lies within the position tolerance of the start.
void ArcAngles(double sx, double sy, double cx, double cy, double ex, double ey, bool clockwise, double& radius,
               double& startAngle, double& endAngle, double& sweep, double& tsx, double& tsy, double& tex, double& tey);

// An arc's geometry in its plane (ArcAngles, with u and v the plane's axes
// after the normal axis) and its soft-limit code (CheckArcSoftLimits of the
// larger of the start and end radius).
struct ArcPlan {
    double radius = 0.0;      // at the end
    double startRadius = 0.0; // at the start
    double startAngle = 0.0, endAngle = 0.0, sweep = 0.0;
    double tsu = 0.0, tsv = 0.0, teu = 0.0, tev = 0.0;
    int limits = LimitInside;
};
// The interpreter plans each arc, and the machine that runs it plans it again
// from the same numbers. On one thread, while a settings pin is held, planning
// again the arc planned last, under the same soft limits, tool offset,
// tolerance, keep-out area and transformation, gives that plan back without
// working it out again.
ArcPlan PlanArc(const MachineState& state, const XyzVector& start, const XyzVector& centre, const XyzVector& end,
                bool clockwise, int normalAxis);
