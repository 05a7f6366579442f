#pragma once

#include "foundation/AxisCounts.h"
#include "motion/VectorFilter.h"

#include <cstdint>

// Smooths the turns of a tangential knife. The knife axis's count increments
// pass two moving averages sized so that a turn through the stop angle stays
// within the knife's speed and acceleration; every other axis is delayed by
// their mean, so the path stays in step with the knife, and so is the
// velocity command. The output increments are summed onto the counts the
// filter was reset to.
class KnifeFilter {
public:
    // knifeAxis: the configured axis of the knife; axes: a bit per configured
    // axis that drives a channel; t1, t2: the averages' lengths in ticks.
    void Setup(int knifeAxis, uint32_t axes, int t1, int t2);
    void Clear();
    bool IsActive() const { return m_knifeAxis >= 0; }
    int GetDelay() const { return m_delay; }

    // At rest at these counts: whatever the filter held is dropped.
    void Reset(const AxisCounts& at);
    // One tick: the increment to counts goes through the filter, or passes
    // as it is (the filter must have settled then).
    const AxisCounts& Step(const AxisCounts& counts, double velocity, bool filtered);
    // One tick without a new increment: what the filter still holds comes out.
    const AxisCounts& Drain(double velocity);
    bool IsSettled() const { return m_filter.IsSettled(); }
    // The last tick put out no motion on any axis.
    bool LastTickStill() const { return m_still; }
    // True for the first ticks of a motion, while the filter fills.
    bool CountStartTick();
    // The velocity that left the delay, when it changed.
    bool TakeDelayedVelocity(double& velocity) { return m_filter.GetAuxOutput(velocity); }
    const AxisCounts& GetOutput() const { return m_out; }

private:
    const AxisCounts& Apply(const AxisCounts& increment, double velocity);

    VectorFilter m_filter;
    int m_knifeAxis = -1;
    int m_delay = 0;
    int m_startCount = 0;
    AxisCounts m_in;
    AxisCounts m_out;
    bool m_still = true;
};
