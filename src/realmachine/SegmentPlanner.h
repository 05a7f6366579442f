#pragma once

#include "realmachine/CornerLimits.h"
#include "realmachine/PlanSegment.h"

class SegmentSink;

// Look-ahead of one segment: the pending segment is emitted only once the next
// one is known, because the corner between them decides how it must end. A
// corner is either run through, passed at a lower velocity by cutting a slow
// tail off the pending segment and a slow head off the new one, or stopped at.
class SegmentPlanner {
public:
    struct Settings {
        CornerLimits corner;    // its blending flag is the path mode (G64)
        double acc = 0.0;       // smallest work acceleration of X, Y, Z
        double blendTime = 0.0; // blend time that keeps the corner tolerance
    };

    explicit SegmentPlanner(SegmentSink& sink);

    // Plans the new segment against the pending one. A velocity of 0 or below
    // raises the feed error before anything is planned.
    void AddSegment(PlanSegment next, const Settings& settings);
    // Emits the pending segment, if any; push sends the queued state changes with it.
    void DoLastMove(bool push);

    // Where the next segment starts: the end of the last one planned.
    void SetPlanPos(const AxisVector& position) { m_planPos = position; }
    const AxisVector& GetPlanPos() const { return m_planPos; }
    bool HasPending() const { return m_pending; }
    // A break: the pending segment is never run.
    void DropPending() { m_pending = false; }
    // A move outside the planner changed the module's blend time.
    void ForgetFilterTime() { m_filterTime = -1.0; }
    const PlanSegment& GetPending() const { return m_pend; }
    double GetFilterTime() const { return m_filterTime; }

private:
    void ShiftSegment(const PlanSegment& next);
    void SplitPending(double keep);

    SegmentSink& m_sink;
    PlanSegment m_pend;
    AxisVector m_planPos;
    bool m_pending = false;
    double m_filterTime = 0.0;
};
