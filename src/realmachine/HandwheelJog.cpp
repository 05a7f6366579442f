/*
 * Turns wheel counts into a bounded velocity command, once per cycle. Start must run first to seed
 * the filters; each Cycle then runs Filter, KeepInsideLimits, Brake and Limit in that order,
 * because each works on what the one before left. m_intDist holds the filtered position times the
 * filter length, and m_prevVel carries the last velocity into the next cycle's acceleration limit.
 */
#include "realmachine/HandwheelJog.h"

#include "foundation/LogMessage.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double TicksPerSecond = 1e7; // wheel time stamps in 100 ns
constexpr double CycleSeconds = 0.01;
constexpr double CommandScale = 1.28;
constexpr double FractionOne = 1073741824.0; // 2^30
constexpr double BrakeFactor = 0.7;

bool InMask(unsigned mask, int k)
{
    return (mask & (1u << k)) != 0;
}

double Finite(double v)
{
    return std::isfinite(v) ? v : 0.0;
}

} // namespace

void HandwheelJog::Start(const Setup& setup, int count, int t1, int t2)
{
    m_setup = setup;
    // Positions are divided by this length, so it is kept at 1 or more.
    const int n = std::max(1, setup.filterLength);
    m_setup.filterLength = n;
    m_countRing.SetLength(n);
    m_countRing.Fill(count);
    m_timeRing.SetLength(n);
    m_timeRing.Fill(t1);
    m_avg.SetLength(n);
    m_avg.Fill(0);
    m_lastCount = count;
    m_lastT2 = t2;
    m_idle = 0;
    m_intDist = 0;
    m_ff = 0.0;
    m_prevVel = AxisVector();
}

void HandwheelJog::Filter(int count, int t1, int t2)
{
    // An unchanged stamp means no new sample; adding it again would push the filters on without
    // wheel data.
    if (t2 == m_lastT2 && !m_setup.usbWheel)
        return;
    const int n = m_setup.filterLength;
    const int old = m_countRing.Add(count);
    m_intDist += static_cast<int64_t>(m_avg.Add(count - m_lastCount)) * n;
    if (count != m_lastCount) {
        m_idle = 0;
        const int oldT = m_timeRing.Add(t1);
        const double interval = static_cast<double>(t1) - oldT;
        // Equal or reversed stamps give no speed to feed forward.
        m_ff = interval > 0.0 ? (count - old) * m_setup.step / interval * TicksPerSecond : 0.0;
        m_lastCount = count;
    } else {
        m_timeRing.Add(t2);
        if (m_idle > DecaySamples) {
            m_ff = 0.0;
        } else {
            ++m_idle;
            // The longer no count arrives, the slower the wheel must be turning. With a step of
            // 0.01 the bound is 1.0 on the first idle sample and 0.2 on the fifth; the sixth sets
            // the feed-forward to zero.
            const double bound = std::fabs(m_setup.step) / (CycleSeconds * m_idle);
            m_ff = std::clamp(m_ff, -bound, bound);
        }
    }
    m_lastT2 = t2;
}

void HandwheelJog::KeepInsideLimits()
{
    const int n = m_setup.filterLength;
    const double pos = static_cast<double>(m_intDist) / n;
    if (pos > m_setup.fwd) {
        // Rounds to a whole step inside the limit: with fwd 10.6 and a length of 4 this stores 40,
        // which is position 10.
        m_intDist = static_cast<int64_t>(std::trunc(n * std::floor(m_setup.fwd)));
        m_ff = 0.0;
    } else if (pos < m_setup.back) {
        m_intDist = static_cast<int64_t>(std::trunc(n * std::ceil(m_setup.back)));
        m_ff = 0.0;
    }
}

AxisVector HandwheelJog::Brake(AxisVector vel, const AxisVector& actual) const
{
    double u = 1.0;
    for (int k = 0; k < AxisVector::Size; ++k) {
        if (!InMask(m_setup.mask, k) || vel[k] == 0.0)
            continue;
        const double limit = vel[k] > 0.0 ? m_setup.axisMax[k] : m_setup.axisMin[k];
        const double gap = limit - actual[k];
        if ((gap > 0.0) == (vel[k] > 0.0) && gap != 0.0) {
            // 0.7 of the speed from which the axis can still stop within the gap: a gap of 2 at
            // acceleration 100 gives 14. One common factor scales all axes, so the direction is
            // kept.
            const double vlim = BrakeFactor * std::sqrt(std::fabs(gap) * 2.0 * m_setup.acceleration);
            if (std::fabs(vel[k]) > vlim)
                u = std::min(u, vlim / std::fabs(vel[k]));
        } else {
            LogMessage(0x44, "static V Limit Overshot axis=%d", k);
        }
    }
    if (u < 1.0) {
        vel = vel * u;
        LogMessage(0x44, "static V Limit Braking");
    }
    return vel;
}

void HandwheelJog::Limit(const AxisVector& vel)
{
    const AxisVector dv = vel - m_prevVel;
    double u = 1.0;
    for (int k = 0; k < AxisVector::Size; ++k)
        if (InMask(m_setup.mask, k) && std::fabs(dv[k]) > m_setup.accStep[k])
            u = std::min(u, m_setup.accStep[k] / std::fabs(dv[k]));
    // Scaling the whole change keeps its direction; a change of 4 where 1 is allowed is applied by
    // a quarter.
    m_prevVel = m_prevVel + dv * u;
    u = 1.0;
    for (int k = 0; k < AxisVector::Size; ++k) {
        if (!InMask(m_setup.mask, k))
            m_prevVel[k] = 0.0;
        else if (std::fabs(m_prevVel[k]) > m_setup.axisVmax[k])
            u = std::min(u, m_setup.axisVmax[k] / std::fabs(m_prevVel[k]));
    }
    m_prevVel = m_prevVel * u;
}

HandwheelJog::Command HandwheelJog::Cycle(int count, int t1, int t2, const AxisVector& actual)
{
    Filter(count, t1, t2);
    KeepInsideLimits();
    Command c;
    c.pos = static_cast<double>(m_intDist) / m_setup.filterLength;
    c.ff = Finite(m_ff);
    c.dest = m_setup.positionAt ? m_setup.positionAt(c.pos) : AxisVector();
    AxisVector vel = (c.dest - actual) * PositionGain + m_setup.dir * (FeedForwardGain * c.ff);
    for (int k = 0; k < AxisVector::Size; ++k)
        vel[k] = Finite(vel[k]);
    Limit(Brake(vel, actual));
    c.velocity = m_prevVel;
    const double len = m_prevVel.Length();
    // At rest cmd and fraction stay zero, which also avoids dividing by zero. A length of 5 at a
    // jog velocity of 20 gives a fraction of 268435456, a quarter of 2^30.
    if (len > 0.0 && m_setup.velocity > 0.0 && std::isfinite(len)) {
        c.cmd = m_prevVel * (CommandScale * m_setup.velocity / len);
        c.fraction =
            static_cast<int32_t>(std::lround(std::min(len, m_setup.velocity) / m_setup.velocity * FractionOne));
    }
    return c;
}
