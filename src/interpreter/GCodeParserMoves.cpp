// Programmed lines and arcs in every plane, the tangential knife and drum engraving.
#include <algorithm>
#include <cmath>
#include <vector>

#include "coordinates/Transformation.h"
#include "foundation/LogFilter.h"
#include "foundation/LogMessage.h"
#include "foundation/MathUtils.h"
#include "interpreter/FrontEnd.h"
#include "interpreter/GCodeParser.h"
#include "interpreter/MachineState.h"
#include "interpreter/MotionLimits.h"
#include "parameters/AxisParameters.h"
#include "parameters/GeneralSettings.h"

namespace {

// Index of C in an AxisVector. X, Y and Z take 0 to 2, and the drum code below uses 3 for A and 4
// for B.
constexpr int AxisC = 5;
constexpr int LogMove = 0x806; // trajectory, trace level

double TransformAngle(const MachineState& state, double angle)
{
    // Turns an angle measured in the work plane into the one the C axis must take; with no active
    // transformation the angle passes unchanged.
    const Transformation* t = state.GetActiveTrans();
    return t != nullptr ? t->TransformAngle(angle) : angle;
}

// The new C value reached from oldC the shorter way round.
double ShorterTurn(double oldC, double newC, double& diff)
{
    // The result continues from oldC and may leave the range 0 to 360: from 350 to 10 the raw
    // difference is -340, which becomes +20, so 370 is returned. A difference of exactly 180 keeps
    // its sign.
    diff = newC - oldC;
    while (diff > 180.0)
        diff -= 360.0;
    while (diff < -180.0)
        diff += 360.0;
    return oldC + diff;
}

// Length per degree on the drum surface; a drum without a diameter cannot be engraved.
double DrumFactor(GCodeParser& parser)
{
    const double dia = TheGeneralSettings()->DefaultRotDia;
    // Written as a negated comparison so that a NaN diameter is refused as well as zero and
    // negative ones.
    if (!(dia > 0.0) || !std::isfinite(dia)) {
        Error_t e(ErrorCode::NumberOutOfRange);
        e.SetDetail(1);
        parser.ThrowError(e);
    }
    // The constant is pi / 360, so this is the circumference divided by 360: a diameter of 100
    // gives about 0.873 of surface length per degree. Callers multiply degrees by it and divide
    // lengths by it.
    return 0.008726646259971648 * dia;
}

} // namespace

int GCodeParser::CheckMoveLimits()
{
    // Moves made by the tool change macro are not held to the keep-out areas; the axis limits
    // still apply to them.
    const bool keepOut = !m_toolChangeMacro;
    // Inside the box and no keep-out area to meet: what CheckSoftLimits finds, without reading the settings.
    if (const LimitsCache* limits = CurrentLimits(); limits != nullptr && !(keepOut && limits->keepOut)) {
        double xyz[3];
        // The cached box is in machine coordinates, so the target must go through the active
        // transformation before it is compared.
        if (const Transformation* t = m_own->GetActiveTrans()) {
            t->WorkToMachineXyz(m_targetPos, xyz);
        } else {
            for (int i = 0; i < 3; ++i)
                xyz[i] = m_targetPos[i];
        }
        bool inside = true;
        for (int i = 0; i < 3; ++i)
            inside = inside && !(xyz[i] < limits->boxLow[i]) && !(xyz[i] > limits->boxHigh[i]);
        if (inside)
            return LimitInside;
    }
    // Also reached when the quick test finds the target outside the box, because the caller needs
    // the code that tells which limit was hit.
    return CheckSoftLimits(*m_own, true, m_lastPos, m_targetPos, keepOut);
}

void GCodeParser::AddLine(double feed)
{
    // A feed of exactly -1 marks a rapid move and so escapes the minimum feed test.
    const bool rapid = feed == -1.0;
    if (!rapid && feed < 0.01)
        ThrowError(ErrorCode::FeedTooSmall);
    if (WordGiven('I') || WordGiven('J') || WordGiven('K'))
        ThrowError(ErrorCode::IjkOnLinearMove);
    // A move with an UNTIL condition may end anywhere on its way, so it skips the tangential
    // branch and goes to the machine with its condition.
    const Condition* until = StatementGiven(StmtUntil) ? &m_condition : nullptr;
    bool explicitC = false;
    if (rapid) {
        explicitC = WordGiven('G') && m_gNumber == 28;
    } else if (until == nullptr && ModeMachine().IsTangentialMode() && !m_toolChangeMacro) {
        // Tangential cut: the whole move, knife turn included, is checked before any of it is sent.
        const AxisVector kept = m_targetPos;
        explicitC = WordGiven('C');
        bool turn = false;
        double angle = 0.0, length = 0.0;
        // A programmed C overrules the automatic knife angle. Without one, the knife follows the
        // XY direction, and a move with no XY length, such as a plain Z move, has no direction and
        // asks for no turn.
        if (!WordGiven('C')) {
            Utils::ToPolar(m_targetPos[0] - m_lastPos[0], m_targetPos[1] - m_lastPos[1], &angle, &length);
            turn = length != 0.0;
        }
        // With neither a turn nor a waiting pen-down there is nothing to insert, and the move
        // takes the ordinary path below.
        if (turn || m_penDownPending) {
            // The end point is built from the last position, so axes not copied here stay where
            // they are. Z is taken over just when the TangentialMode setting is on.
            AxisVector end = m_lastPos;
            end[0] = kept[0];
            end[1] = kept[1];
            if (TheGeneralSettings()->TangentialMode)
                end[2] = kept[2];
            if (explicitC)
                end[AxisC] = kept[AxisC];
            if (turn) {
                double diff = 0.0;
                end[AxisC] = ShorterTurn(m_lastPos[AxisC], TransformAngle(*m_own, angle), diff);
                // The knife turns on the spot before the cut, so that intermediate position, with
                // the old XYZ and the new C, is checked separately from the end point.
                AxisVector spot = m_lastPos;
                spot[AxisC] = end[AxisC];
                const int turnCode = CheckSoftLimits(*m_own, true, m_lastPos, spot, !m_toolChangeMacro);
                if (turnCode != 0)
                    RangeError(turnCode);
            }
            const int code = CheckSoftLimits(*m_own, true, m_lastPos, end, !m_toolChangeMacro);
            if (code != 0)
                RangeError(code);
            // InsertCTurn reads the old C from m_targetPos and ExecuteM14 takes its Z from there,
            // so both need the start point in it, not the end of the cut.
            m_targetPos = m_lastPos;
            if (turn)
                InsertCTurn(angle, m_penDownPending);
            // Tested after the turn on purpose: InsertCTurn may lift the pen and set
            // m_penDownPending itself, and the pen must be down again before the cut starts.
            if (m_penDownPending)
                ExecuteM14();
            // The end point comes back after the macros have run. Its C was worked out with the
            // same ShorterTurn call as in InsertCTurn, so a turn too small for a move of its own
            // is made during this line.
            m_targetPos = end;
            if (LogFilter::Pass(LogMove))
                LogMessage(LogMove, "AddLine to X%1.3f Y%1.3f Z%1.3f C%1.3f rapid=0", m_targetPos[0], m_targetPos[1],
                           m_targetPos[2], m_targetPos[AxisC]);
            m_head->AddLine(m_targetPos, feed, false, nullptr, explicitC);
            return;
        }
    }
    const int code = CheckMoveLimits();
    if (code != 0)
        RangeError(code);
    // Tested first: a move costs less than the arguments of a call that logs nothing.
    if (LogFilter::Pass(LogMove))
        LogMessage(LogMove, "AddLine to X%1.3f Y%1.3f Z%1.3f C%1.3f rapid=%d", m_targetPos[0], m_targetPos[1],
                   m_targetPos[2], m_targetPos[AxisC], rapid ? 1 : 0);
    m_head->AddLine(m_targetPos, feed, rapid, until, explicitC);
    // After a conditional move the parser synchronises before it reads the error code. A
    // LimitSwitch error is then cleared and the program goes on; other errors stay set.
    if (until != nullptr) {
        SyncWithMachine();
        if (GetErrorCode() == CodeNumber(ErrorCode::LimitSwitch))
            ClearError();
    }
}

void GCodeParser::AddArc(bool clockwise)
{
    const bool drum = ReadAxisParameters([](const AxisParameters& ap) { return ap.DrumEngraving; });
    const int drumAxis = ReadAxisParameters([](const AxisParameters& ap) { return ap.DrumAxis; });
    double k = 0.0;
    if (drum) {
        // The word of the drum axis is legal here, since that axis stands in for Y (A) or X (B).
        // Its flag is cleared so that the test for A, B and C below does not refuse the arc.
        k = DrumFactor(*this);
        ClearWordGiven(drumAxis == 0 ? 'A' : 'B');
    }
    if (WordGiven('A') || WordGiven('B') || WordGiven('C'))
        ThrowError(ErrorCode::ArcMovesAbc);
    if (WordGiven('U') || WordGiven('V') || WordGiven('W'))
        ThrowError(ErrorCode::ArcMovesUvw);
    // F is programmed per minute and the motion chain takes it per second, so the smallest F
    // accepted is 0.6.
    const double feed = m_own->GetLetterVar('F') / 60.0;
    if (feed < 0.01)
        ThrowError(ErrorCode::FeedTooSmall);
    // For a resumed arc, an axis without a word of its own takes the last position instead of
    // whatever m_targetPos still holds.
    if (m_resumeArc) {
        for (int i = 0; i < 3; ++i)
            if (!WordGiven(static_cast<char>('X' + i)))
                m_targetPos[i] = m_lastPos[i];
        LogMessage(0x41, "AddArc resumeArc end=(%f,%f,%f)", m_targetPos[0], m_targetPos[1], m_targetPos[2]);
        LogMessage(0x41, "AddArc resumeArc start=(%f,%f,%f)", m_lastPos[0], m_lastPos[1], m_lastPos[2]);
    }
    XyzVector s(m_lastPos[0], m_lastPos[1], m_lastPos[2]);
    XyzVector e(m_targetPos[0], m_targetPos[1], m_targetPos[2]);
    XyzVector cen;
    const bool i = WordGiven('I'), j = WordGiven('J'), kw = WordGiven('K');
    const double vi = m_own->GetLetterVar('I'), vj = m_own->GetLetterVar('J'), vk = m_own->GetLetterVar('K');
    // Index of the axis perpendicular to the arc: 2 for XY, 1 for ZX, 0 for YZ. Two centre words
    // settle it whatever plane is selected; m_plane counts for a single word or for R.
    int n = -1;
    bool radiusArc = false;
    if (i && j && kw) {
        ThrowError(ErrorCode::UndefinedArc);
    } else if (i && j) {
        n = 2, cen.x = vi, cen.y = vj;
    } else if (i && kw) {
        n = 1, cen.x = vi, cen.z = vk;
    } else if (j && kw) {
        n = 0, cen.y = vj, cen.z = vk;
    } else if (i || j || kw) {
        // One word alone: the plane decides which remembered value completes the centre.
        if (i && m_plane == 0)
            n = 2, cen.x = vi, cen.y = vj;
        else if (i && m_plane == 1)
            n = 1, cen.x = vi, cen.z = vk;
        else if (j && m_plane == 0)
            n = 2, cen.y = vj, cen.x = vi;
        else if (j && m_plane == 2)
            n = 0, cen.y = vj, cen.z = vk;
        else if (kw && m_plane == 1)
            n = 1, cen.z = vk, cen.x = vi;
        else if (kw && m_plane == 2)
            n = 0, cen.z = vk, cen.y = vj;
        else
            ThrowError(ErrorCode::UndefinedArc);
    } else if (WordGiven('R')) {
        radiusArc = true;
        const double r = m_own->GetLetterVar('R');
        bool ok = false;
        if (m_plane == 0) {
            n = 2;
            ok = ArcCenterFromRadius(s.x, s.y, e.x, e.y, r, clockwise, cen.x, cen.y);
        } else if (m_plane == 1) {
            n = 1;
            // Z comes before X here to keep the cyclic order of the axes; with X first, clockwise
            // would mean the opposite sense in this plane.
            ok = ArcCenterFromRadius(s.z, s.x, e.z, e.x, r, clockwise, cen.z, cen.x);
        } else {
            n = 0;
            ok = ArcCenterFromRadius(s.y, s.z, e.y, e.z, r, clockwise, cen.y, cen.z);
        }
        if (!ok)
            ThrowError(ErrorCode::CircleUndefined);
    } else {
        ThrowError(ErrorCode::UndefinedArc);
    }
    if (drum) {
        // On the drum the rotary angle replaces one linear coordinate as length on the surface:
        // with a diameter of 100, A90 becomes a Y of about 78.54. This has to happen before a
        // relative centre is added to the start point below.
        if (drumAxis == 0) {
            s.y = m_lastPos[3] * k;
            e.y = m_targetPos[3] * k;
        } else {
            s.x = m_lastPos[4] * k;
            e.x = m_targetPos[4] * k;
        }
    }
    // A centre found from R, or given while CenterAbs is set, is already absolute and just needs
    // its height along n. Otherwise I, J and K are offsets from the start: X10 with I5 puts the
    // centre at X15.
    if (radiusArc || ReadGeneralSettings([](const GeneralSettings& g) { return g.CenterAbs; })) {
        cen[n] = m_lastPos[n];
    } else {
        cen.x += s.x;
        cen.y += s.y;
        cen.z += s.z;
    }
    // The two axes of the arc plane in cyclic order: n = 2 gives X, Y; n = 1 gives Z, X; n = 0
    // gives Y, Z.
    const int u = (n + 1) % 3, v = (n + 2) % 3;
    if (!CheckRadiusOk(s[u], s[v], cen[u], cen[v], e[u], e[v]))
        ThrowError(ErrorCode::ArcRadiusMismatch);
    // The drum surface cannot be cut with a plain XYZ arc, so the arc is handed on to be split
    // into short lines and never reaches the arc call below.
    if (drum) {
        double radius, startAngle, endAngle, sweep, tsu, tsv, teu, tev;
        ArcAngles(s[u], s[v], cen[u], cen[v], e[u], e[v], clockwise, radius, startAngle, endAngle, sweep, tsu, tsv, teu,
                  tev);
        AddDrumArc(s, e, cen, n, k, radius, startAngle, endAngle, sweep, feed);
        return;
    }
    // The machine plans the same arc again: planned here, that is a lookup.
    const ArcPlan plan = PlanArc(*m_own, s, cen, e, clockwise, n);
    const int code = plan.limits;
    // 1024 is the bit AddDrumArc reports for a keep-out area; during the tool change macro it does
    // not stop the arc.
    if (code != 0 && !((code & 1024) != 0 && m_toolChangeMacro))
        RangeError(code);
    const bool tangential = ModeMachine().IsTangentialMode() && !m_toolChangeMacro;
    if (tangential) {
        if (n != 2)
            ThrowError(ErrorCode::KnifeArcPlane);
        // Turn and pen-down run with G set to 1. The arc's own number goes back into both the G
        // variable and m_gNumber before the arc is sent.
        const int savedG = m_gNumber;
        m_own->SetLetterVar('G', 1.0);
        // A resumed arc starts from the stop position without a new knife turn. A fresh one first
        // turns the knife to the tangent at the start of the arc.
        if (m_resumeArc) {
            m_targetPos = m_stopPosition;
        } else {
            m_targetPos = m_lastPos;
            double angle = 0.0, length = 0.0;
            Utils::ToPolar(plan.tsu, plan.tsv, &angle, &length);
            InsertCTurn(angle, m_penDownPending);
        }
        if (m_penDownPending)
            ExecuteM14();
        // The inserted moves worked on the start point, so the end of the arc is put back now. C
        // keeps the start tangent for the moment.
        m_targetPos[0] = e.x;
        m_targetPos[1] = e.y;
        if (TheGeneralSettings()->TangentialMode)
            m_targetPos[2] = e.z;
        m_own->SetCurrPos(m_targetPos);
        SetLetterAndSend('G', savedG);
        m_gNumber = savedG;
    }
    if (LogFilter::Pass(LogMove))
        LogMessage(LogMove, "AddArc to X%1.3f Y%1.3f Z%1.3f", m_targetPos[0], m_targetPos[1], m_targetPos[2]);
    if (!m_own->GetModeBit(MsbRadiusCompLeft) && !m_own->GetModeBit(MsbRadiusCompRight))
        m_head->SetCornerArc(s, clockwise ? 2 : 3, 0);
    m_head->AddArc(m_targetPos, cen, feed, n, clockwise);
    // The arc has gone out with C at its start tangent; now the target takes the tangent at the
    // end, so that m_targetPos holds the heading there.
    if (tangential) {
        double angle = 0.0, length = 0.0;
        Utils::ToPolar(plan.teu, plan.tev, &angle, &length);
        m_targetPos[AxisC] = TransformAngle(*m_own, angle);
    }
}

void GCodeParser::AddDrumArc(const XyzVector& s, const XyzVector& e, const XyzVector& cen, int n, double k,
                             double radius, double startAngle, double endAngle, double sweep, double feed)
{
    const int u = (n + 1) % 3, v = (n + 2) % 3;
    const double dn = e[n] - s[n];
    // The sweep is in degrees, hence pi / 180. Together with the travel along n this gives the
    // length of the helix, which the step size below depends on.
    const double arcLen = sweep * radius * 0.017453292519943295;
    const double len = Utils::Hypot(arcLen, dn);
    CheckCircularVelocity(m_own->GetActiveTrans(), n, arcLen, dn, radius, feed);
    // Degrees covered in 0.01 s at this feed. A 90 degree arc of radius 10 without rise is 15.708
    // long; at 10 per second the step is about 0.573 degrees.
    double step = len > 0.0 ? sweep * 0.01 * feed / len : sweep;
    if (step > 0.8 * TheGeneralSettings()->MaxStopAngle)
        step = 0.8 * TheGeneralSettings()->MaxStopAngle;
    // Applied after the cap, so the floor of 0.1 degrees wins over a very small MaxStopAngle and
    // bounds the number of points.
    if (step < 0.1)
        step = 0.1;
    // The rise along n and the signed angle are divided in the same ratio, which keeps the helix
    // even. A sweep of zero gives one single step.
    const double ratio = sweep > 0.0 ? step / sweep : 1.0;
    const double dnStep = dn * ratio;
    const double dAngle = (endAngle - startAngle) * ratio;
    const int drumAxis = TheAxisParameters()->DrumAxis;
    const double startRadius = std::hypot(s[u] - cen[u], s[v] - cen[v]);

    // Every point is made and checked before the first one goes down the chain.
    std::vector<AxisVector> points;
    XyzVector p = s;
    double w = s[n], angle = startAngle, left = sweep;
    for (;;) {
        w += dnStep;
        angle += dAngle;
        left -= std::fabs(dAngle);
        // The last step is usually shorter than the others: 90 degrees in steps of 0.573 leave
        // about 0.045 after 157 steps, so point 158 ends the arc.
        const bool last = !(left > 0.0);
        if (last) {
            // The end point is copied, not calculated, so rounding from the added steps does not
            // shift it.
            p = e;
        } else {
            double du = 0.0, dv = 0.0;
            // Start and end radius may differ slightly, so the radius changes evenly along the arc
            // instead of jumping at the end: from 10.00 to 10.02 it is 10.01 halfway.
            const double done = sweep > 0.0 ? 1.0 - left / sweep : 1.0;
            Utils::FromPolar(angle, startRadius + (radius - startRadius) * done, &du, &dv);
            p[u] = cen[u] + du;
            p[v] = cen[v] + dv;
            p[n] = w;
        }
        AxisVector q = m_lastPos;
        q[0] = p.x;
        q[1] = p.y;
        q[2] = p.z;
        if (drumAxis == 0) {
            // Surface length goes back to degrees for the rotary axis, and the linear axis it
            // stands in for stays where it was.
            q[3] = p.y / k;
            q[1] = m_lastPos[1];
        } else {
            q[4] = p.x / k;
            q[0] = m_lastPos[0];
        }
        if (InKeepOutArea(XyzVector(q[0], q[1], q[2]), false))
            RangeError(1024);
        points.push_back(q);
        if (last)
            break;
    }
    // The sense is read from the angles, as no clockwise flag is passed in: a falling angle is
    // clockwise, recorded as 2, the same value AddArc uses.
    if (!m_own->GetModeBit(MsbRadiusCompLeft) && !m_own->GetModeBit(MsbRadiusCompRight))
        m_head->SetCornerArc(s, endAngle < startAngle ? 2 : 3, 0);
    for (const AxisVector& q : points)
        m_head->AddLine(q, feed, false, nullptr, false);
}

bool GCodeParser::InsertCTurn(double angle, bool force)
{
    // m_targetPos must hold the start of the coming move when this is called; AddLine and AddArc
    // both set it so. The return value tells whether a separate turn was sent.
    const double oldC = m_targetPos[AxisC];
    double diff = 0.0;
    const double newC = ShorterTurn(oldC, TransformAngle(*m_own, angle), diff);
    LogMessage(0x803, "InsertCTurn oldC=%f newC=%f force=%d", oldC, newC, force ? 1 : 0);
    // Up to TanStopAngle the turn is left to the following move. With a limit of 20, a change of
    // 15 degrees sends nothing here, while one of 30 gets a move of its own.
    const bool turn = force || std::fabs(diff) > TheGeneralSettings()->TanStopAngle;
    if (turn) {
        if (!force) {
            LogMessage(0x804, "InsertCTurn %1.3f>tanStopAng", std::fabs(diff));
            // Beyond TanSkipAngle the knife is lifted before it turns. The pending flag set here
            // makes the caller lower it again through ExecuteM14 once the turn is done.
            if (std::fabs(diff) > TheGeneralSettings()->TanSkipAngle) {
                if (m_own->GetModeBit(MsbPenDown))
                    m_penDownPending = true;
                if (m_penDownPending) {
                    LogMessage(0x804, "InsertCTurn PenUp %1.3f>tanSkipAng", std::fabs(diff));
                    if (TheGeneralSettings()->TangentialMode)
                        SetLetterAndSend('Q', m_lastPos[2]);
                    // The pen macro reads the position back; the move being made keeps its own.
                    const AxisVector target = m_targetPos, last = m_lastPos;
                    ExecuteM(15);
                    m_targetPos = target;
                    m_lastPos = last;
                }
            }
        }
        // The turn starts from m_lastPos with nothing but C changed, so the knife rotates in
        // place.
        AxisVector p = m_lastPos;
        p[AxisC] = newC;
        LogMessage(0x804, "AddLine to X%1.3f Y%1.3f Z%1.3f C%1.3f rapid=1", p[0], p[1], p[2], p[AxisC]);
        m_head->AddLine(p, -1.0, true, nullptr, true);
    }
    // Set even when no turn was sent, so that the following move carries the small change of C.
    m_targetPos[AxisC] = newC;
    return turn;
}

void GCodeParser::ExecuteM14()
{
    LogMessage(0x803, "ExecuteM14 PenDown");
    // Cleared before the macro runs; a line inside the macro would otherwise find the pen-down
    // still waiting and start it again.
    m_penDownPending = false;
    m_own->SetModeBit(MsbPenDown, true);
    SetLetterAndSend('Z', m_targetPos[2]);
    m_head->AddCmd(StateCmd('M', 14));
    // Moves in the pen macro change both positions. They are restored so that the cut in progress
    // goes on from the point its caller had set up.
    const AxisVector target = m_targetPos, last = m_lastPos;
    RunCodeMacro('M', 14);
    m_targetPos = target;
    m_lastPos = last;
}
