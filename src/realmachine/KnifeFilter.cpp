/*
 * Sends count increments through per-axis filter stages and sums what comes out onto the position
 * of the last reset. Setup has to come first, as it fixes the knife axis and the delay; filtered
 * steps and Drain both go through Apply, which updates the output and the still flag. m_in follows
 * the input on bypassed ticks too, so the next increment is never counted twice.
 */
#include "realmachine/KnifeFilter.h"

#include "foundation/LogMessage.h"
#include "foundation/MovingAvg.h"
#include "foundation/RingBuffer.h"

void KnifeFilter::Setup(int knifeAxis, uint32_t axes, int t1, int t2)
{
    Clear();
    if (knifeAxis < 0 || knifeAxis >= AxisCounts::Size)
        return;
    m_knifeAxis = knifeAxis;
    // Half the sum of both lengths, rounded down: 20 and 11 ticks give a delay of 15.
    m_delay = (t1 + t2) / 2;
    LogMessage(0x44, "Tangential knife filter t1=%d t2=%d", t1, t2);
    for (const int length : {t1, t2}) {
        if (length <= 0)
            continue;
        auto* stage = new MovingAvg(length, true);
        stage->Fill(0);
        m_filter.AddAxisStage(knifeAxis, stage);
    }
    for (int i = 0; i < AxisCounts::Size && m_delay > 0; ++i) {
        if (i == knifeAxis || (axes >> i & 1u) == 0)
            continue;
        auto* delay = new RingBuffer(m_delay, true);
        delay->Fill(0);
        m_filter.AddAxisStage(i, delay);
    }
    if (m_delay > 0) {
        auto* delay = new RingBuffer(m_delay, false);
        delay->Fill(0);
        m_filter.AddAuxStage(delay);
    }
}

void KnifeFilter::Clear()
{
    m_filter.Clear();
    m_knifeAxis = -1;
    m_delay = 0;
    m_startCount = 0;
    m_still = true;
}

void KnifeFilter::Reset(const AxisCounts& at)
{
    if (!IsActive())
        return;
    // Without the flush, increments held from before would be added to the new position.
    m_filter.Flush(AxisCounts());
    m_in = m_out = at;
    m_startCount = 0;
    m_still = true;
    LogMessage(0x43, "ResetTangential: X%d Y%d Z%d C%d", at[0], at[1], at[2], at[m_knifeAxis]);
}

const AxisCounts& KnifeFilter::Step(const AxisCounts& counts, double velocity, bool filtered)
{
    const AxisCounts increment = counts - m_in;
    m_in = counts;
    if (filtered)
        return Apply(increment, velocity);
    m_out += increment;
    m_still = increment == AxisCounts();
    return m_out;
}

const AxisCounts& KnifeFilter::Drain(double velocity)
{
    Apply(AxisCounts(), velocity);
    // A motion after this one fills the filter again.
    if (m_filter.IsSettled())
        m_startCount = 0;
    return m_out;
}

bool KnifeFilter::CountStartTick()
{
    // With a delay of 15 the first 15 calls return true; after that it is false until Reset, Clear
    // or a settled Drain zeroes the count.
    if (m_startCount >= m_delay)
        return false;
    ++m_startCount;
    return true;
}

const AxisCounts& KnifeFilter::Apply(const AxisCounts& increment, double velocity)
{
    const AxisCounts out = m_filter.DoFilter(increment, velocity);
    m_out += out;
    m_still = out == AxisCounts();
    return m_out;
}
