/*
 * Shifts a programmed X/Y path sideways by the tool radius and sends the shifted moves down a
 * chain of FrontEnd stages. Start links the stage in at the chain head. AddLine and AddArc
 * describe the incoming move, and Process then works out where the pending move ends, which
 * depends on both, so output lags one move behind input. Emit sends the pending move and the
 * commands held behind it, and Advance makes the incoming move the pending one. m_state tells how
 * far compensation has come and so how a corner is treated. End unlinks the stage, after the
 * lead-off move or at once.
 */
#include "interpreter/RadiusComp.h"

#include <algorithm>
#include <cmath>

#include "coordinates/Transformation.h"
#include "foundation/Error_t.h"
#include "foundation/LogMessage.h"
#include "foundation/MathUtils.h"
#include "interpreter/Condition.h"
#include "interpreter/GCodeParser.h"
#include "interpreter/MachineState.h"
#include "interpreter/MachineStateBit.h"
#include "interpreter/MotionLimits.h"
#include "parameters/SysVar.h"

namespace {

constexpr double Eps = 2.220446049250313e-16;
constexpr double Pi = 3.14159265358979323846;

XyzVector Xy(const AxisVector& v)
{
    return XyzVector(v[0], v[1], 0.0);
}

double Dot(const XyzVector& a, const XyzVector& b)
{
    return a.x * b.x + a.y * b.y;
}

// Corrects by one turn at most, so a must lie within 540 degrees of zero. A heading change from
// 170 to -170 arrives as -340 and becomes 20.
double Wrap180(double a)
{
    if (a > 180.0)
        a -= 360.0;
    else if (a < -180.0)
        a += 360.0;
    return a;
}

double Angle(const XyzVector& d)
{
    double angle = 0.0, length = 0.0;
    Utils::ToPolar(d.x, d.y, &angle, &length);
    return angle;
}

// Intersection of p1 + t*d1 with p2 + u*d2; t is reported.
bool LineLine(const XyzVector& p1, const XyzVector& d1, const XyzVector& p2, const XyzVector& d2, XyzVector& out,
              double& t)
{
    // k is the cross product of the directions; near zero they are parallel and have no single
    // crossing. t counts in lengths of d1, so it is a distance when d1 is a unit vector.
    const double k = d1.x * d2.y - d1.y * d2.x;
    if (std::fabs(k) < Eps)
        return false;
    t = ((p2.x - p1.x) * d2.y - (p2.y - p1.y) * d2.x) / k;
    out = XyzVector(p1.x + t * d1.x, p1.y + t * d1.y, 0.0);
    return true;
}

// Intersection of the line through p0 along unit d with the circle (k, r), on q's side of the foot.
// A line that misses the circle by at most tol meets it at the foot.
bool LineCircle(const XyzVector& p0, const XyzVector& d, const XyzVector& k, double r, const XyzVector& q, double tol,
                XyzVector& out)
{
    // s is the unit normal of the line, which makes t the signed distance from the centre to the
    // foot. With r = 5 and t = 3 the crossings lie 4 to either side of the foot along d.
    const XyzVector s(-d.y, d.x, 0.0);
    XyzVector foot;
    double t = 0.0;
    if (!LineLine(k, s, p0, d, foot, t))
        return false;
    const double miss = std::fabs(t) - r;
    if (miss >= 0.0) {
        if (miss > tol)
            return false;
        out = foot;
        return true;
    }
    double e = std::sqrt(r * r - t * t);
    if ((q.x - foot.x) * d.x + (q.y - foot.y) * d.y < 0.0)
        e = -e;
    out = XyzVector(foot.x + e * d.x, foot.y + e * d.y, 0.0);
    return true;
}

// Intersection of the circles (k1, r1) and (k2, r2) nearer to q.
bool CircleCircle(const XyzVector& k1, double r1, const XyzVector& k2, double r2, const XyzVector& q, double tol,
                  XyzVector& out)
{
    const double sx = k2.x - k1.x, sy = k2.y - k1.y;
    const double u = std::hypot(sx, sy);
    if (u < tol) {
        if (std::fabs(r1 - r2) > tol)
            return false;
        // Concentric within the tolerance: join on the mean radius towards q.
        const double rho = (r1 + r2) / 2.0;
        const double mx = (k1.x + k2.x) / 2.0, my = (k1.y + k2.y) / 2.0;
        const double dist = std::hypot(mx - q.x, my - q.y);
        // With q on the mean centre there is no direction in which to place the point.
        if (dist < Eps)
            return false;
        // Leaves the point rho away from the mean centre: with dist 10 and rho 4, f is 0.6 and the
        // point lies 6 from q.
        const double f = 1.0 - rho / dist;
        out = XyzVector(q.x + (mx - q.x) * f, q.y + (my - q.y) * f, 0.0);
        return true;
    }
    // The circles are too far apart, or one lies inside the other without touching it.
    if (u > r1 + r2 + tol || std::fabs(r1 - r2) > tol + u)
        return false;
    // w is the distance from k1 along the line of centres to the chord through both crossings, and
    // h is half that chord. Radii 5 and 5 with centres 6 apart give w = 3 and h = 4. Circles that
    // miss each other within the tolerance can make h2 negative; h is then 0 and they join on the
    // line of centres.
    const double w = (r1 * r1 - r2 * r2 + u * u) / (2.0 * u);
    const double mx = k1.x + w * sx / u, my = k1.y + w * sy / u;
    double h2 = r1 * r1 - w * w;
    double h = h2 > 0.0 ? std::sqrt(h2) : 0.0;
    const double gx = -sy / u, gy = sx / u;
    if (gx * (q.x - k2.x) + gy * (q.y - k2.y) < 0.0)
        h = -h;
    out = XyzVector(mx + h * gx, my + h * gy, 0.0);
    return true;
}

// Unit tangent of an arc (centre k, radius r) at p in the direction of travel.
XyzVector ArcTangent(const XyzVector& k, double r, bool clockwise, const XyzVector& p)
{
    // r must not be zero; MoveArcEnd and MoveIncomingArcStart return before this call for an arc
    // that has shrunk to a point.
    double f = 1.0 / r;
    if (clockwise)
        f = -f;
    return XyzVector((k.y - p.y) * f, (p.x - k.x) * f, 0.0);
}

} // namespace

// Does not return, with or without a parser, so callers go on without checking a result.
void RadiusComp::Fail(ErrorCode code) const
{
    if (m_parser != nullptr)
        m_parser->ThrowError(code);
    throw Error_t(code);
}

// d must be a unit vector. Heading along +X with radius 5, side 1 (left) gives (0, 5) and side 2
// gives (0, -5).
XyzVector RadiusComp::Offset(const XyzVector& d) const
{
    if (m_side == 2)
        return XyzVector(d.y * m_radius, -d.x * m_radius, 0.0);
    return XyzVector(-d.y * m_radius, d.x * m_radius, 0.0);
}

void RadiusComp::AddOffset(AxisVector& p, const XyzVector& d) const
{
    const XyzVector o = Offset(d);
    p[0] += o.x;
    p[1] += o.y;
}

// The tool runs outside an arc when it is left of a clockwise one or right of a counter-clockwise
// one. With tool radius 3, an arc of radius 10 becomes 13 outside and 7 inside. An arc smaller
// than the tool radius fails on the inside; an equal one shrinks to radius 0, which is allowed.
void RadiusComp::OffsetArcRadius(Move& m, ErrorCode code) const
{
    const bool outside = (m_side == 1) == m.clockwise;
    m.arcRadius += outside ? m_radius : -m_radius;
    if (m.arcRadius < 0.0)
        Fail(code);
}

// side is 1 for left, 2 for right, 0 to switch off and 3 to take up the side used last. Switching
// off without immediate sets state 4 and leaves the stage linked, because the pending move still
// needs its end and the next move leads off the contour.
RadiusComp* RadiusComp::Start(GCodeParser& parser, int side, FrontEnd** chainHead, double radius, bool immediate)
{
    MachineState* ps = parser.GetState();
    m_machineState = parser.GetMachineState();
    m_parser = &parser;

    m_resume = side == 3;
    if (m_resume) {
        // End leaves m_lastSide and m_radius in place for this. Setting immediate keeps the state
        // taken from the start kind below from being replaced by 1.
        side = m_lastSide;
        radius = m_radius;
        immediate = true;
        const XyzVector p = ps->GetStartPoint();
        m_pend.target = AxisVector();
        m_pend.target[0] = p.x;
        m_pend.target[1] = p.y;
        m_pend.target[2] = p.z;
        m_pend.programmedEnd = m_pend.target;
        m_state = ps->GetStartKind();
        // The first move is taken from the beginning again: it must be held once more until the
        // following move fixes its compensated end.
        if (m_state == 2)
            m_state = 1;
    } else if (side == 1 || side == 2) {
        m_pend.target = ps->GetCurrPos();
        m_pend.programmedEnd = m_pend.target;
    }
    // Without a chain to join, or with no radius to offset by, the request is handled as switching
    // off.
    if (chainHead == nullptr || radius < Eps)
        side = 0;

    if (side == 0) {
        // State 3 is first reached when the second move arrives, so a normal switch-off needs two
        // moves before it.
        if (!immediate && m_state != 3)
            Fail(ErrorCode::RadiusCompEndedEarly);
        // Switching off from another call level than the one that switched on would leave that
        // level's chain head pointing at this stage.
        if (!immediate && chainHead != nullptr && m_side != 0 && chainHead != m_chainHead)
            Fail(ErrorCode::RadiusCompActive);
        ps->SetModeBit(MsbRadiusCompLeft, false);
        ps->SetModeBit(MsbRadiusCompRight, false);
        if (immediate) {
            End(true);
            return this;
        }
        m_state = 4;
        return this;
    }

    ps->SetModeBit(side == 1 ? MsbRadiusCompLeft : MsbRadiusCompRight, true);
    if (m_side != 0)
        Fail(ErrorCode::RadiusCompActive);

    m_tolerance = PositionTolerance();
    m_radius = radius;
    // The turn, in degrees, at which radius * (1 - cos(turn)) equals the tolerance; smaller turns
    // pass as tangential in ResolveCorner. Radius 5 with tolerance 0.01 gives acos(0.998), about
    // 3.62 degrees. The ratio would leave the range of acos for a radius below half the tolerance,
    // hence the fixed 90.
    m_threshold = radius > m_tolerance ? 180.0 / Pi * std::acos(1.0 - m_tolerance / radius) : 90.0;
    m_side = side;
    if (!immediate)
        m_state = 1;
    m_held.clear();

    // The stage goes in front of the former head, and remembers where the head pointer lives so
    // that End can put that stage back.
    m_next = *chainHead;
    m_chainHead = chainHead;
    *chainHead = this;
    m_next->SyncProgrammedPath();
    m_line = m_currLine;
    LogMessage(0x44, "RadiusComp start side=%d radius=%f state=%d", m_side, m_radius, m_state);
    return this;
}

void RadiusComp::AddLine(const AxisVector& target, double feed, bool rapid, const Condition* until, bool explicitC)
{
    const double dx = target[0] - m_pend.target[0], dy = target[1] - m_pend.target[1];
    const double len = std::hypot(dx, dy);
    m_in = Move();
    m_in.target = target;
    // A move without X/Y travel, such as one in Z alone, has no direction of its own. It takes
    // over the pending one, so that no corner arises between them.
    m_in.startDir = len <= Eps ? m_pend.endDir : XyzVector(dx / len, dy / len, 0.0);
    m_in.endDir = m_in.startDir;
    m_in.rapid = rapid;
    m_in.explicitC = explicitC;
    if (until != nullptr)
        Fail(ErrorCode::UntilDuringRadiusComp);
    // The programmed path goes on at once and unshifted, while the compensated move waits for its
    // successor.
    if (m_next != nullptr)
        m_next->AddProgrammedLine(target);
    m_in.feed = feed;
    if (m_resume)
        ProcessResumed();
    else
        Process();
}

void RadiusComp::AddArc(const AxisVector& target, const XyzVector& centre, double feed, int plane, bool clockwise)
{
    // Offsets and intersections are computed in X and Y alone, so arcs about another axis are
    // refused.
    if (plane != 2)
        Fail(ErrorCode::RadiusCompPlane);
    m_in = Move();
    m_in.target = target;
    m_in.centre = centre;
    double startAngle, endAngle, tsx, tsy, tex, tey;
    ArcAngles(m_pend.target[0], m_pend.target[1], centre.x, centre.y, target[0], target[1], clockwise, m_in.arcRadius,
              startAngle, endAngle, m_in.sweep, tsx, tsy, tex, tey);
    // The sweep carries a sign from here on, negative for clockwise; MoveArcEnd relies on it to
    // notice an arc that has been used up.
    if (clockwise)
        m_in.sweep = -m_in.sweep;
    m_in.startDir = XyzVector(tsx, tsy, 0.0);
    m_in.endDir = XyzVector(tex, tey, 0.0);
    m_in.arc = true;
    m_in.rapid = false;
    m_in.clockwise = clockwise;
    if (m_next != nullptr)
        m_next->AddProgrammedArc(target, centre, plane, clockwise);
    m_in.feed = feed;
    if (m_resume)
        ProcessResumed();
    else
        Process();
}

namespace {

// Commands that change where work coordinates lie on the machine. The interpreter takes the machine
// state back right after them, which cannot see them while they wait behind the pending move.
bool MovesCoordinates(const StateCmd& cmd)
{
    switch (cmd.code) {
    case 'G':
        return cmd.num == 43 || cmd.num == 51 || (cmd.num >= 53 && cmd.num <= 59) || cmd.num == 68 || cmd.num == 74;
    case 'L':
        return cmd.num == 49;
    case '#':
        return cmd.num >= SysVar::WorkOffset && cmd.num <= SysVar::G92OffsetLast;
    default:
        return false;
    }
}

} // namespace

void RadiusComp::AddCmd(const StateCmd& cmd)
{
    if (m_side != 0 && MovesCoordinates(cmd))
        Fail(ErrorCode::RadiusCompActive);
    // A move is pending in every state but the first: the command belongs behind it. A command
    // with a condition is followed by a wait for its end: pass it on.
    if (m_side != 0 && m_state != 1 && m_state != 0 && !m_resume && cmd.condition == nullptr) {
        // FlushHeld sends it on right after the pending move, which keeps the programmed order.
        m_held.push_back(cmd);
        return;
    }
    if (m_next != nullptr)
        m_next->AddCmd(cmd);
}

void RadiusComp::WaitForMachine()
{
    // The pending move cannot go before the next one arrives: the machine finishes what it has.
    if (m_next != nullptr)
        m_next->WaitForMachine();
}

void RadiusComp::GetPosition(AxisVector& position) const
{
    // Outside a chain the caller's position is left as it was.
    if (m_next == nullptr)
        return;
    // Where the interpreter's programmed path stands: the programmed end of the last move received.
    const Transformation* tr = m_machineState != nullptr ? m_machineState->GetActiveTrans() : nullptr;
    position = tr != nullptr ? tr->WorkToMachine(m_pend.programmedEnd) : m_pend.programmedEnd;
}

MachineType RadiusComp::GetMachineType() const
{
    // The interpreter decides between a preview and a machine run by the chain behind.
    return m_next != nullptr ? m_next->GetMachineType() : MachineType::Preview;
}

void RadiusComp::SetErrorMark(bool on)
{
    if (m_next != nullptr)
        m_next->SetErrorMark(on);
}

// In state 1 no move is pending, in 2 the lead-in is, and in 3 a move on the contour is. In 4 the
// incoming move is the lead-off. Emit hands m_state on with the move, so the state must change
// after the Emit it belongs to.
void RadiusComp::Process()
{
    switch (m_state) {
    case 1:
        m_state = 2;
        Advance();
        return;
    case 2:
        // The lead-in ends beside the start of the next move, square to its direction, so the
        // contour begins fully offset.
        AddOffset(m_pend.target, m_in.startDir);
        if (m_in.arc)
            OffsetArcRadius(m_in, ErrorCode::RadiusCompIntersection);
        // Only the end of the lead-in arc has moved, so the old centre no longer fits; the new arc
        // keeps the direction at its end.
        if (m_pend.arc)
            Refit(m_pend, Xy(m_pend.target), Xy(m_prevEnd), m_pend.endDir);
        Emit();
        m_state = 3;
        Advance();
        return;
    case 3:
        ResolveCorner();
        Advance();
        return;
    case 4:
        AddOffset(m_pend.target, m_pend.endDir);
        // The last contour move still goes out as state 3; only the lead-off goes out as 4.
        m_state = 3;
        Emit();
        m_state = 4;
        // The lead-off starts at the offset point but ends at the programmed one, so an arc is
        // refitted to keep its starting direction.
        if (m_in.arc)
            Refit(m_in, Xy(m_pend.target), Xy(m_in.target), m_in.startDir);
        Advance();
        Emit();
        End(false);
        return;
    case 5:
    case 6:
        AddOffset(m_pend.target, m_in.startDir);
        if (m_in.arc)
            OffsetArcRadius(m_in, ErrorCode::RadiusCompIntersection);
        m_pend.endDir = m_in.startDir;
        Emit();
        m_state = 3;
        Advance();
        return;
    default:
        Advance();
        return;
    }
}

// Handles the first move after resuming, when the pending entry is only the restored position and
// not a move to send. Apart from the lead-off, which ends compensation, it leaves the incoming
// move pending, and Process takes over from the next one.
void RadiusComp::ProcessResumed()
{
    switch (m_state) {
    case 1:
        m_state = 2;
        break;
    case 2:
        m_state = 3;
        break;
    case 3:
        // The restored point is programmed: offset it so the move after starts compensated.
        if (m_in.arc)
            OffsetArcRadius(m_in, ErrorCode::RadiusCompIntersection);
        AddOffset(m_pend.target, m_in.startDir);
        break;
    case 4:
        Advance();
        Emit();
        End(false);
        return;
    case 5:
    case 6: {
        // The rest of the corner arc that was being cut runs from where the tool is around the
        // corner to the compensated start of this move, which then continues as usual.
        const AxisVector corner = m_pend.programmedEnd;
        AxisVector b = corner;
        AddOffset(b, m_in.startDir);
        if (m_in.arc)
            OffsetArcRadius(m_in, ErrorCode::RadiusCompIntersection);
        if (m_next != nullptr) {
            const bool clockwise = m_state == 5;
            const XyzVector centre(corner[0], corner[1], corner[2]);
            m_next->SetLine(m_currLine);
            m_next->SetCornerArc(centre, clockwise ? 2 : 3, m_state);
            m_next->AddArc(b, centre, m_in.feed, 2, clockwise);
        }
        m_pend.target = b;
        m_state = 3;
        break;
    }
    default:
        break;
    }
    Advance();
    m_resume = false;
}

// A positive turn is to the left. On side 1, going from heading 90 to heading 0 is a turn of -90:
// the tool is outside the corner and rolls around it clockwise. The same turn on side 2 is an
// inside corner, where both paths are cut back to their intersection.
void RadiusComp::ResolveCorner()
{
    const double turn = Wrap180(Angle(m_in.startDir) - Angle(m_pend.endDir));
    const bool left = m_side == 1;
    const bool outside = left ? turn < -m_threshold : turn > m_threshold;
    const bool inside = left ? turn > m_threshold : turn < -m_threshold;
    if (inside) {
        InsideCorner();
        return;
    }
    // Nearly tangential: the two offset ends lie so close together that one point serves both
    // moves.
    if (!outside) {
        AddOffset(m_pend.target, m_pend.endDir);
        if (m_in.arc)
            OffsetArcRadius(m_in, ErrorCode::RadiusCompIntersection);
        Emit();
        return;
    }
    const AxisVector corner = m_pend.target;
    AxisVector a = corner, b = corner;
    AddOffset(a, m_pend.endDir);
    AddOffset(b, m_in.startDir);
    m_pend.target = a;
    Emit();
    const double feed = std::min(m_pend.feed, m_in.feed);
    // The arc about the programmed corner joins both offset points at the smaller of the two
    // feeds. Setting the pending target to b makes Advance record b as the start of the next move.
    // A gap within the tolerance gets no arc, and the next move starts from a.
    if (std::hypot(b[0] - a[0], b[1] - a[1]) > m_tolerance) {
        const bool clockwise = turn < 0.0;
        const XyzVector centre(corner[0], corner[1], corner[2]);
        m_next->SetCornerArc(centre, clockwise ? 2 : 3, clockwise ? 5 : 6);
        m_next->AddArc(b, centre, feed, 2, clockwise);
        m_pend.target = b;
    }
    if (m_in.arc)
        OffsetArcRadius(m_in, ErrorCode::RadiusCompInternal);
}

// The pending move's radius was already offset when it came in, so an arc among the incoming moves
// is offset here just once. x becomes the common end and start of the two moves.
void RadiusComp::InsideCorner()
{
    const XyzVector p = Xy(m_prevEnd);
    XyzVector x;
    double t = 0.0;
    // With side 1 and radius 5, a line along +X offset to y = 5 meets the offset of a line going
    // up at x = 100 in (95, 5).
    if (!m_pend.arc && !m_in.arc) {
        AddOffset(m_pend.target, m_in.startDir);
        if (!LineLine(p, m_pend.endDir, Xy(m_pend.target), m_in.startDir, x, t)) {
            if (Dot(m_pend.endDir, m_in.startDir) < 0.0)
                Fail(ErrorCode::RadiusCompUTurn);
            Emit();
            return;
        }
        // The crossing lies behind the start of the pending line, which would have to run
        // backwards: the line is too short for the tool.
        if (t < 0.0)
            Fail(ErrorCode::RadiusCompIntersection);
    } else if (!m_pend.arc) {
        AddOffset(m_pend.target, m_pend.endDir);
        OffsetArcRadius(m_in, ErrorCode::RadiusCompIntersection);
        // Of the two crossings, the one on the same side of the foot as the line's uncut offset
        // end is taken.
        if (!LineCircle(p, m_pend.endDir, m_in.centre, m_in.arcRadius, Xy(m_pend.target), m_tolerance, x))
            Fail(ErrorCode::RadiusCompIntersection);
        if ((x.x - p.x) * m_pend.endDir.x + (x.y - p.y) * m_pend.endDir.y < 0.0)
            Fail(ErrorCode::RadiusCompIntersection);
        MoveIncomingArcStart(x);
    } else if (!m_in.arc) {
        AddOffset(m_pend.target, m_in.startDir);
        if (!LineCircle(Xy(m_pend.target), m_in.startDir, m_pend.centre, m_pend.arcRadius, Xy(m_pend.target),
                        m_tolerance, x))
            Fail(ErrorCode::RadiusCompIntersection);
        MoveArcEnd(x);
    } else {
        OffsetArcRadius(m_in, ErrorCode::RadiusCompIntersection);
        if (!CircleCircle(m_pend.centre, m_pend.arcRadius, m_in.centre, m_in.arcRadius, Xy(m_pend.target), m_tolerance,
                          x))
            Fail(ErrorCode::RadiusCompIntersection);
        MoveArcEnd(x);
        MoveIncomingArcStart(x);
    }
    m_pend.target[0] = x.x;
    m_pend.target[1] = x.y;
    Emit();
}

// Along an arc the tangent turns by the same angle as the sweep. Moving the end of a
// counter-clockwise 90 degree arc back by 10 degrees therefore leaves 80.
void RadiusComp::MoveArcEnd(const XyzVector& p)
{
    if (m_pend.arcRadius <= 0.0)
        return;
    const XyzVector tangent = ArcTangent(m_pend.centre, m_pend.arcRadius, m_pend.clockwise, p);
    m_pend.sweep += Wrap180(Angle(tangent) - Angle(m_pend.endDir));
    m_pend.endDir = tangent;
    // A sweep whose sign has flipped means that the corner cut away more than the whole arc.
    if (std::fabs(m_pend.sweep) > 360.0 || (m_pend.clockwise ? m_pend.sweep > 0.0 : m_pend.sweep < 0.0))
        Fail(ErrorCode::RadiusCompIntersection);
}

void RadiusComp::MoveIncomingArcStart(const XyzVector& p)
{
    if (m_in.arcRadius <= 0.0)
        return;
    const XyzVector tangent = ArcTangent(m_in.centre, m_in.arcRadius, m_in.clockwise, p);
    // Moving the start forward along the arc shortens it: the tangent's turn comes off the sweep.
    m_in.sweep -= Wrap180(Angle(tangent) - Angle(m_in.startDir));
    m_in.startDir = tangent;
}

// Gives the arc through s and e the tangent d at e, whichever of the two is its start. The centre
// is where the normal at e meets the perpendicular bisector of the chord.
void RadiusComp::Refit(Move& m, const XyzVector& e, const XyzVector& s, const XyzVector& d) const
{
    const XyzVector n = Offset(d);
    const XyzVector mid((s.x + e.x) / 2.0, (s.y + e.y) / 2.0, 0.0);
    const XyzVector c(e.x - s.x, e.y - s.y, 0.0);
    XyzVector k;
    double t = 0.0;
    // When the chord runs along d the two lines are parallel and no finite circle fits, so the
    // move becomes a straight line.
    if (!LineLine(e, n, mid, XyzVector(-c.y, c.x, 0.0), k, t)) {
        m.arc = false;
        return;
    }
    m.centre.x = k.x;
    m.centre.y = k.y;
    m.arcRadius = std::hypot(e.x - k.x, e.y - k.y);
    // Tangent to d at e: counter-clockwise exactly when the centre lies to the left of d.
    m.clockwise = d.x * (k.y - e.y) - d.y * (k.x - e.x) < 0.0;
}

// Runs after the pending target has received its offset, since m_prevEnd must be the compensated
// start of the next move. programmedEnd keeps the uncompensated point, which later offsets of
// target do not touch.
void RadiusComp::Advance()
{
    m_prevEnd = m_pend.target;
    m_prevProgrammedEnd = m_pend.programmedEnd;
    m_pend = m_in;
    m_pend.programmedEnd = m_in.target;
    m_line = m_currLine;
}

// Expects the pending target to be compensated already, and m_prevEnd and m_line to belong to this
// move, so it comes before the Advance that replaces them.
void RadiusComp::Emit()
{
    if (m_next == nullptr)
        return;
    if (m_machineState != nullptr) {
        const Transformation* tr = m_machineState->GetActiveTrans();
        const AxisVector m = tr != nullptr ? tr->WorkToMachine(m_pend.target) : m_pend.target;
        // The offset can carry an end point beyond the travel of X or Y even when the programmed
        // point is within it.
        for (int axis = 0; axis < 2; ++axis)
            if (m[axis] < m_machineState->GetAxisMin(axis) || m[axis] > m_machineState->GetAxisMax(axis))
                Fail(ErrorCode::RadiusCompRange);
    }
    // Reading is already one move ahead, so the move goes out under the line stored for it and not
    // under the current one.
    m_next->SetLine(m_line);
    const XyzVector start(m_prevProgrammedEnd[0], m_prevProgrammedEnd[1], m_prevProgrammedEnd[2]);
    if (m_pend.arc) {
        m_pend.centre.z = m_pend.target[2];
        double cx = m_pend.centre.x, cy = m_pend.centre.y;
        // May shift the centre slightly to even out both radii, so the arc is sent with the centre
        // it hands back.
        if (!CheckRadiusOk(m_prevEnd[0], m_prevEnd[1], cx, cy, m_pend.target[0], m_pend.target[1]))
            Fail(ErrorCode::ArcRadiusMismatch);
        m_pend.centre.x = cx;
        m_pend.centre.y = cy;
        // The second argument is 2 for clockwise and 3 for counter-clockwise, 1 for a line below,
        // and 0 when End clears it.
        m_next->SetCornerArc(start, m_pend.clockwise ? 2 : 3, m_state);
        m_next->AddArc(m_pend.target, m_pend.centre, m_pend.feed, 2, m_pend.clockwise);
    } else {
        m_next->SetCornerArc(start, 1, m_state);
        m_next->AddLine(m_pend.target, m_pend.feed, m_pend.rapid, nullptr, m_pend.explicitC);
    }
    FlushHeld();
}

void RadiusComp::FlushHeld()
{
    if (m_held.empty() || m_next == nullptr)
        return;
    std::vector<StateCmd> held;
    // The list is emptied before the first command goes out, so an error on the way cannot make
    // End send the same commands again.
    held.swap(m_held);
    for (const StateCmd& cmd : held)
        m_next->AddCmd(cmd);
}

// Does nothing when the stage is not linked, so a repeated call is harmless. With immediate the
// pending move is dropped instead of sent.
void RadiusComp::End(bool immediate)
{
    if (m_side == 0 || m_chainHead == nullptr || m_next == nullptr)
        return;
    if (m_machineState != nullptr) {
        m_machineState->SetModeBit(MsbRadiusCompLeft, false);
        m_machineState->SetModeBit(MsbRadiusCompRight, false);
    }
    if (m_parser != nullptr) {
        m_parser->GetState()->SetModeBit(MsbRadiusCompLeft, false);
        m_parser->GetState()->SetModeBit(MsbRadiusCompRight, false);
    }
    // Commands of the dropped move still change the modal state.
    FlushHeld();
    m_next->EndCompensation();
    if (!immediate)
        m_next->SetCornerArc(XyzVector(m_pend.target[0], m_pend.target[1], m_pend.target[2]), 0, 0);
    // The stage is fully unlinked before the wait, so it is out of the chain even if the wait
    // throws; the local copy is needed because m_next is cleared.
    FrontEnd* next = m_next;
    *m_chainHead = m_next;
    m_lastSide = m_side;
    m_side = 0;
    m_next = nullptr;
    m_chainHead = nullptr;
    LogMessage(0x44, "RadiusComp end immediate=%d", immediate ? 1 : 0);
    if (!immediate) {
        next->WaitForMachine();
        return;
    }
    // Ending at once happens while an error is handled: a second one from the wait must not escape.
    try {
        next->WaitForMachine();
    } catch (const Error_t& e) {
        LogMessage(0x22, "RadiusComp end: wait raised %d", e.GetCode());
    }
}
