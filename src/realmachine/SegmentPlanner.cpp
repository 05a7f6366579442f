/*
 * Holds back one segment and decides, when the next arrives, how the corner between them is run.
 * AddSegment gets the corner velocity, shortens or slows the segments around it, emits the old one
 * and keeps the new one. The planned position links the pieces: each segment starts where the last
 * one planned ended. The last segment of a chain goes out only through a call of DoLastMove.
 */
#include "realmachine/SegmentPlanner.h"

#include "foundation/Error_t.h"
#include "foundation/LogMessage.h"
#include "realmachine/CornerVelocity.h"
#include "realmachine/SegmentSink.h"

#include <cmath>
#include <limits>

namespace {

constexpr int LogPlanCorner = 0x803;
constexpr int LogPlan = 0x804;

// In-plane axes (first, second) of an arc about normalAxis.
void PlaneAxes(int normalAxis, int& i, int& j)
{
    if (normalAxis == 0) {
        i = 1;
        j = 2;
    } else if (normalAxis == 1) {
        // The pairs follow the normal in cyclic order, so Z comes before X here and the angles
        // keep the same sense in all three planes.
        i = 2;
        j = 0;
    } else {
        i = 0;
        j = 1;
    }
}

} // namespace

SegmentPlanner::SegmentPlanner(SegmentSink& sink) : m_sink(sink)
{}

void SegmentPlanner::AddSegment(PlanSegment next, const Settings& settings)
{
    // Without a feed the chord and interpolation loops would never end.
    if (!(next.vel > 0.0))
        throw Error_t(ErrorCode::FeedTooSmall);
    const CornerLimits& limits = settings.corner;
    const bool blending = limits.blending;
    if (!m_pending) {
        next.vel = std::min(next.vel, limits.maxVelocity);
        const double t = blending ? settings.blendTime : 0.0;
        // After ForgetFilterTime the stored value is -1, which no real blend time equals, so the
        // sink is told of a change.
        const bool changed = t != m_filterTime;
        m_filterTime = t;
        m_sink.StartNewPolyLine(settings.acc, limits.maxVelocity, t, changed);
        ShiftSegment(next);
        return;
    }

    // An arc has no single direction, so the corner is judged by its tangent, as long as half the
    // blend distance: velocity 50 and blend time 0.1 give 2.5.
    if (m_pend.isArc)
        m_pend.delta = blending ? m_pend.endDir * (0.5 * m_pend.vel * m_filterTime) : m_pend.endDir;
    if (next.isArc)
        next.delta = blending ? next.startDir * (0.5 * next.vel * m_filterTime) : next.startDir;
    const double vCorner = MaxCornerVelocity(limits, m_pend.delta, m_pend.end, next.delta, next.vel);

    // Slowing down for a corner is done only with blending. Without it, a corner too fast for
    // either segment becomes a full stop.
    if (vCorner < std::numeric_limits<double>::epsilon() ||
        (!blending && (m_pend.vel > vCorner || next.vel > vCorner))) {
        DoLastMove(true);
        m_sink.ChangeVelocity(0.0);
        LogMessage(LogPlanCorner, "vCorn nearly Zero!");
        ShiftSegment(next);
        return;
    }

    if (m_pend.vel > vCorner) {
        // Distance covered in one blend time; half of it is run slowly. At velocity 100 and time
        // 0.1, a segment of 30 is split into 25 at full velocity and 5 at corner velocity. One of
        // 10 or less is slowed as a whole.
        const double e = m_pend.vel * m_filterTime;
        if (m_pend.len > e) {
            // SplitPending overwrites the planned position and the end angle, so the true end is
            // saved for the tail.
            const AxisVector end = m_planPos;
            const double endAngle = m_pend.endAngle;
            SplitPending(m_pend.len - 0.5 * e);
            LogMessage(LogPlan, "AddSegment() cut before corner l=%f", 0.5 * e);
            DoLastMove(false);
            m_pend.start = m_planPos;
            m_pend.startAngle = m_pend.endAngle;
            m_pend.endAngle = endAngle;
            m_pend.end = m_planPos = end;
            m_pend.delta = m_pend.end - m_pend.start;
            m_pend.len = 0.5 * e;
            // DoLastMove has just cleared this; without it the tail would never be emitted.
            m_pending = true;
        } else {
            LogMessage(LogPlan, "AddSegment() slow down before corner");
        }
        m_pend.vel = vCorner;
    }
    DoLastMove(true);

    if (next.vel > vCorner) {
        const double e = next.vel * m_filterTime;
        if (next.len > e) {
            const double rest = next.len - 0.5 * e;
            // The new segment becomes pending just to be cut. The split moves the planned position
            // back to the cut, where the rest then starts.
            ShiftSegment(next);
            SplitPending(0.5 * e);
            LogMessage(LogPlan, "AddSegment() cut after corner l=%f", 0.5 * e);
            m_pend.vel = vCorner;
            DoLastMove(false);
            next.spindle.on = false; // went with the head
            next.len = rest;
            next.delta = next.end - m_planPos;
            next.startAngle = m_pend.endAngle;
        } else {
            next.vel = vCorner;
            LogMessage(LogPlan, "AddSegment() slow down after corner");
        }
    }
    ShiftSegment(next);
}

void SegmentPlanner::ShiftSegment(const PlanSegment& next)
{
    // Overwrites the pending segment, so that one must have been emitted or dropped before. The
    // caller's start is replaced by the planned position.
    m_pend = next;
    m_pend.start = m_planPos;
    m_planPos = next.end;
    m_pending = true;
}

void SegmentPlanner::SplitPending(double keep)
{
    // The length must not be zero, and keep must lie within it; the callers check this by
    // comparing with e.
    const double x = keep / m_pend.len;
    if (m_pend.isArc) {
        m_pend.endAngle = m_pend.startAngle + (m_pend.endAngle - m_pend.startAngle) * x;
        // Centre and radius apply in work coordinates, so the cut is computed there and
        // transformed back. Along the normal the arc advances evenly, as in a helix.
        const AxisVector start = m_sink.ToWork(m_pend.start);
        const AxisVector end = m_sink.ToWork(m_pend.end);
        int i = 0;
        int j = 0;
        PlaneAxes(m_pend.normalAxis, i, j);
        const int k = m_pend.normalAxis;
        AxisVector cut = start;
        cut[i] = m_pend.centre[i] + m_pend.radius * std::cos(m_pend.endAngle);
        cut[j] = m_pend.centre[j] + m_pend.radius * std::sin(m_pend.endAngle);
        cut[k] = start[k] + (end[k] - start[k]) * x;
        m_pend.end = m_planPos = m_sink.ToMachine(cut);
    } else {
        m_pend.delta = m_pend.delta * x;
        m_pend.end = m_planPos = m_pend.start + m_pend.delta;
    }
    m_pend.len = keep;
}

void SegmentPlanner::DoLastMove(bool push)
{
    if (!m_pending)
        return;
    LogMessage(LogPlan, "DoLastMove()");
    m_sink.EmitSegment(m_pend);
    // A pending segment cut before a corner goes on with its rest.
    m_pend.spindle.on = false;
    if (push)
        m_sink.PushChangeQueue();
    m_pending = false;
}
