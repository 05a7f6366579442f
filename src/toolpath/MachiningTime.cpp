/*
 * Adds up length divided by speed over the moves of a recording. Straight segments are first
 * looked up among the kept ones and otherwise measured and limited by axis; arcs bring their own
 * length. Both end in Add, which alone changes the total and sorts out moves that can't be timed.
 */
#include "toolpath/MachiningTime.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "foundation/Log_Client.h"
#include "interpreter/MotionLimits.h"
#include "parameters/SettingsPin.h"

namespace {
// Comparing bits rather than values keeps 0.0 and -0.0 apart and lets a NaN match the same NaN.
uint64_t Bits(double d)
{
    uint64_t u;
    std::memcpy(&u, &d, sizeof u);
    return u;
}

bool SameBits(const AxisVector& a, const AxisVector& b)
{
    // Word by word, inline: a library memcmp per segment cost more than the match saves.
    bool same = true;
    for (int i = 0; i < AxisVector::Size; ++i)
        same &= Bits(a.v[i]) == Bits(b.v[i]);
    return same;
}
} // namespace

void MachiningTime::AddSegment(const AxisVector& from, const AxisVector& to, LineKind kind, double feed)
{
    if (kind == LineKind::Programmed)
        return;
    const AxisVector d = to - from;
    const double speed = kind == LineKind::Rapid ? 3.0 * m_rapidSpeed : feed;
    // The limits come from the thread's pinned settings; without a pin they
    // may change at any time, and nothing is kept.
    const SettingsPin* pin = SettingsPin::Current();
    if (pin != nullptr) {
        if (&pin->Get() != m_keptUnder.get()) {
            m_keptUnder = pin->Shared();
            m_keptUsed = 0;
        }
        for (int i = 0; i < m_keptUsed; ++i) {
            const Kept& k = m_kept[i];
            if (SameBits(k.offset, d) && Bits(k.speed) == Bits(speed)) {
                Add(k.length, k.limited);
                return;
            }
        }
    }
    double v = speed;
    // A speed that is zero, negative or not finite skips the limiter and goes on unchanged, for
    // Add to count as untimed.
    if (v > 0.0 && std::isfinite(v))
        LimitVelocityByAxes(d, v);
    const double length = d.Length();
    if (pin != nullptr) {
        m_kept[m_keptNext] = Kept{d, speed, length, v};
        m_keptNext = (m_keptNext + 1) % KeptCount;
        if (m_keptUsed < KeptCount)
            ++m_keptUsed;
    }
    Add(length, v);
}

void MachiningTime::AddArc(double length, LineKind kind, double feed)
{
    if (kind == LineKind::Rapid || kind == LineKind::Programmed)
        return;
    // The feed is used as given; the limit by axes is applied to straight segments only.
    Add(length, feed);
}

void MachiningTime::Add(double length, double speed)
{
    // Negated so that NaN is caught too. An empty move ends here, before the speed check, and
    // doesn't count as untimed.
    if (!(length > 0.0) || !std::isfinite(length))
        return;
    if (!(speed > 0.0) || !std::isfinite(speed)) {
        // Only the first such move is logged; the others are just counted.
        if (m_untimed++ == 0)
            LogPrintf(17, "Grafic: move without feed left out of the machining time\n");
        return;
    }
    // A length of 100 at speed 50 adds 2 seconds.
    m_total += length / speed;
}
