#pragma once

#include "foundation/AxisCounts.h"
#include "foundation/LinkedList.h"

class RingBuffer;

// Delays or smooths a stream of nine-axis integer positions (one sample per
// 5 ms) through a chain of stages per axis, and carries one auxiliary value
// through its own chain so that it stays in step with the positions.
// Stages are RingBuffer (pure delay) or MovingAvg objects; the filter owns
// them once added. Used by one thread only.
class VectorFilter {
public:
    VectorFilter();
    virtual ~VectorFilter();
    VectorFilter(const VectorFilter&) = delete;
    VectorFilter& operator=(const VectorFilter&) = delete;

    // Appends a stage to axis 0..8; takes ownership. Returns false (and
    // deletes the stage) for an axis outside 0..8.
    bool AddAxisStage(int axis, RingBuffer* stage);
    // Appends a stage to the auxiliary chain; takes ownership.
    void AddAuxStage(RingBuffer* stage);

    // One 5 ms step.
    AxisCounts DoFilter(const AxisCounts& in, double aux);
    bool IsSettled() const { return m_settled; }
    // Writes the auxiliary output; true when it differs from the value last reported.
    bool GetAuxOutput(double& value);

    // Clears every axis stage and steps with in until settled. Gives up after
    // enough steps for every chain to have settled on a constant input (a
    // non-zero input never settles a zero-mode stage); returns whether it settled.
    bool Flush(const AxisCounts& in);
    // Deletes every stage of all chains.
    void Clear();

    // The two moving-average lengths, in ticks of dt, that turn a step of
    // height s into a ramp limited to v in its first and a in its second
    // derivative. Non-positive or non-finite inputs give 0 and 0.
    static void CalcFilterLengths(double s, double v, double a, double dt, int& t1, int& t2);

    // Bound of the steps Flush takes: twice the summed window lengths of the
    // longest axis chain, plus one.
    int FlushStepLimit() const;

private:
    static void DeleteStages(LinkedList& chain);

    LinkedList m_axisChains[AxisCounts::Size];
    LinkedList m_auxChain;
    bool m_settled = true;
    float m_auxOutput = 0.0f;
    float m_lastAuxReported = 0.0f;
};
