#pragma once

#include "foundation/AxisVector.h"

struct PlanSegment;

// Where the planner's decisions go: the interpolation and streaming, and the
// module's acceleration and velocity commands.
class SegmentSink {
public:
    virtual ~SegmentSink() = default;

    // Interpolates the segment at its velocity.
    virtual void EmitSegment(const PlanSegment& segment) = 0;
    // The queued state changes go with the segment emitted last.
    virtual void PushChangeQueue() = 0;
    virtual void ChangeVelocity(double velocity) = 0;
    // A new chain of segments; the module takes a new blend time only at a standstill.
    virtual void StartNewPolyLine(double acc, double vmax, double filterTime, bool filterChanged) = 0;
    // The look-ahead transformation, for cutting arcs.
    virtual AxisVector ToWork(const AxisVector& machine) { return machine; }
    virtual AxisVector ToMachine(const AxisVector& work) { return work; }
};
