/*
 * Passes axis counts through one chain of ring-buffer stages per axis, each stage's output feeding
 * the next, and an auxiliary value through a chain of its own. The filter owns the stages and
 * deletes them in Clear. Each DoFilter call works out anew whether the axis stages have settled,
 * and Flush repeats it with a constant input until they have.
 */
#include "motion/VectorFilter.h"

#include "foundation/LogMessage.h"
#include "foundation/RingBuffer.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

VectorFilter::VectorFilter() = default;

VectorFilter::~VectorFilter()
{
    Clear();
}

// Ownership passes with the call even when it fails: a stage for an axis out of range is deleted
// here, so the caller must not touch it afterwards.
bool VectorFilter::AddAxisStage(int axis, RingBuffer* stage)
{
    if (stage == nullptr)
        return false;
    if (axis < 0 || axis >= AxisCounts::Size) {
        delete stage;
        return false;
    }
    m_axisChains[axis].AddTail(stage);
    return true;
}

void VectorFilter::AddAuxStage(RingBuffer* stage)
{
    if (stage != nullptr)
        m_auxChain.AddTail(stage);
}

AxisCounts VectorFilter::DoFilter(const AxisCounts& in, double aux)
{
    // One unsettled axis stage is enough to clear this; the auxiliary stages are not asked.
    m_settled = true;
    AxisCounts result;
    for (int i = 0; i < AxisCounts::Size; ++i) {
        int value = in[i];
        for (LinkedNode* n = m_axisChains[i].First(); n != nullptr; n = n->Next()) {
            auto* stage = static_cast<RingBuffer*>(n);
            value = stage->Add(value);
            if (!stage->IsSettled())
                m_settled = false;
        }
        result[i] = value;
    }

    // The auxiliary value travels as the bit pattern of a float through
    // integer delay stages, so it leaves them unchanged.
    float v = static_cast<float>(aux);
    for (LinkedNode* n = m_auxChain.First(); n != nullptr; n = n->Next()) {
        int32_t pattern;
        // Copying the bits keeps fractions, where a conversion to an integer would turn 0.5 into
        // 0.
        std::memcpy(&pattern, &v, sizeof pattern);
        pattern = static_cast<RingBuffer*>(n)->Add(pattern);
        std::memcpy(&v, &pattern, sizeof v);
    }
    m_auxOutput = v;

    if (m_settled)
        LogMessage(LogPositionData | LogDebug, "DoFilter settled!");
    return result;
}

bool VectorFilter::GetAuxOutput(double& value)
{
    value = m_auxOutput;
    // The value is handed out either way; the result only tells whether it differs from the one
    // last reported.
    if (m_auxOutput == m_lastAuxReported)
        return false;
    m_lastAuxReported = m_auxOutput;
    return true;
}

int VectorFilter::FlushStepLimit() const
{
    long longest = 0;
    for (const LinkedList& chain : m_axisChains) {
        long total = 0;
        for (LinkedNode* n = chain.First(); n != nullptr; n = n->Next())
            total += static_cast<const RingBuffer*>(n)->GetLength();
        if (total > longest)
            longest = total;
    }
    // Axis stages of lengths 10 and 20 in one chain give 61 steps; with no stages one step
    // remains, which settles at once.
    const long limit = 2 * longest + 1;
    return limit > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(limit);
}

bool VectorFilter::Flush(const AxisCounts& in)
{
    for (LinkedList& chain : m_axisChains)
        for (LinkedNode* n = chain.First(); n != nullptr; n = n->Next())
            static_cast<RingBuffer*>(n)->Clear();
    const int limit = FlushStepLimit();
    for (int step = 0; step < limit; ++step) {
        DoFilter(in, 0.0);
        if (m_settled)
            return true;
    }
    LogMessage(LogPositionData | LogWarning, "VectorFilter::Flush not settled after %d steps", limit);
    return false;
}

void VectorFilter::DeleteStages(LinkedList& chain)
{
    while (LinkedNode* n = chain.RemoveFirst())
        delete static_cast<RingBuffer*>(n);
}

void VectorFilter::Clear()
{
    for (LinkedList& chain : m_axisChains)
        DeleteStages(chain);
    DeleteStages(m_auxChain);
    m_settled = true;
}

void VectorFilter::CalcFilterLengths(double s, double v, double a, double dt, int& t1, int& t2)
{
    t1 = 0;
    t2 = 0;
    // Written as negated comparisons so that a NaN also ends here, with both lengths 0.
    if (!(s > 0.0) || !(v > 0.0) || !(a > 0.0) || !(dt > 0.0) || !std::isfinite(s) || !std::isfinite(v) ||
        !std::isfinite(a) || !std::isfinite(dt))
        return;
    const double r = std::sqrt(s / a);
    double f1 = r;
    double f2 = r;
    // If r * a stays within v, both lengths are equal: s = 5, v = 10, a = 5, dt = 0.01 gives 100
    // and 100. With s = 100 the product is about 22.4, so v limits it and the lengths become 200
    // and 1000.
    if (r * a > v) {
        f1 = v / a;
        f2 = s / v;
    }
    const double maxTicks = std::numeric_limits<int>::max();
    // Capped while still a double, since casting a value beyond the int range is undefined.
    t1 = static_cast<int>(std::fmin(std::ceil(f1 / dt), maxTicks));
    t2 = static_cast<int>(std::fmin(std::ceil(f2 / dt), maxTicks));
}
