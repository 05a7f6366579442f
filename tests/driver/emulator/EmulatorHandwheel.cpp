/*
 * Ramps a hand-wheel speed tick by tick and turns it into whole counts for six axes. Mode resets
 * the motion and sets the ramp and hold time, Target stores the wanted speed with its arrival
 * tick, and Step works from both. A target that comes while the mode is off is ignored.
 */
#include "EmulatorHandwheel.h"

#include "EmulatorCodec.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace emu {

namespace {

constexpr double kTicksPerSecond = 200.0;
constexpr double kDirectionScale = 1.28;

} // namespace

void EmulatorHandwheel::Mode(const std::vector<uint8_t>& data)
{
    if (data.size() < 6)
        return;
    m_accel = Rd32(data.data());
    m_hold = data[4];
    m_on = m_accel != 0 || data[4] != 0 || data[5] != 0;
    m_speed = m_target = 0;
    std::memset(m_velocity, 0, sizeof m_velocity);
    std::fill(std::begin(m_rest), std::end(m_rest), 0.0);
}

void EmulatorHandwheel::Target(const std::vector<uint8_t>& data, uint64_t tick)
{
    if (!m_on || data.size() < 8)
        return;
    m_target = std::clamp<int64_t>(static_cast<int32_t>(Rd32(data.data())), 0, static_cast<int64_t>(kFull));
    m_targetTick = tick;
    // A record of 8 bytes gives one axis and one of 28 all six; axes left out stay at 0 from the
    // memset.
    const size_t n = std::min<size_t>((data.size() - 4) / 4, 6);
    std::memset(m_velocity, 0, sizeof m_velocity);
    for (size_t i = 0; i < n; ++i)
        m_velocity[i] = static_cast<int32_t>(Rd32(data.data() + 4 + 4 * i));
}

bool EmulatorHandwheel::Step(int32_t counts[6], uint64_t tick)
{
    if (!m_on)
        return false;
    const int64_t target = tick - m_targetTick <= m_hold ? m_target : 0;
    if (m_accel <= 0)
        m_speed = target;
    else if (m_speed < target)
        m_speed = std::min(target, m_speed + m_accel);
    else
        m_speed = std::max(target, m_speed - m_accel);
    if (m_speed == 0)
        return false;
    // At full speed an axis velocity of 25600 gives 25600 / 1.28 / 200 = 100 counts a tick.
    const double scale = static_cast<double>(m_speed) / kFull / kDirectionScale / kTicksPerSecond;
    for (int i = 0; i < 6; ++i) {
        const double d = m_velocity[i] * scale + m_rest[i];
        const double whole = std::trunc(d);
        // The fraction goes into the next tick: 0.4 counts a tick moves 0, 0, then 1 with 0.2 left
        // over.
        m_rest[i] = d - whole;
        counts[i] += static_cast<int32_t>(whole);
    }
    return true;
}

} // namespace emu
