#pragma once

#include <cstdint>
#include <vector>

namespace emu {

// The controller's hand-wheel mode as the host drives it. The host's loop
// closes the position loop itself and sends, every 10 ms, a direction and a
// speed; the controller ramps its speed and moves the axes along.
//   mode record (25): u32 speed step per 5 ms tick in 2^-30 of the mode's
//       speed (its acceleration), u8 hold time in ticks, u8 filter time in
//       1.25 ms; all zero ends the mode and the axes stand at once
//   target record (26): i32 speed, 2^30 = the mode's speed; then one i32 per
//       axis: the axis velocity in counts per second at 1.28 times the
//       mode's speed (the host scales the direction to that length)
// A target older than the hold time counts as speed 0 (the host's loop is
// gone: the axes run down instead of away). The filter is not modelled.
class EmulatorHandwheel {
public:
    void Mode(const std::vector<uint8_t>& data);
    void Target(const std::vector<uint8_t>& data, uint64_t tick);
    // One tick: the speed ramps towards the target and the counts move;
    // true while they move.
    bool Step(int32_t counts[6], uint64_t tick);

private:
    static constexpr double kFull = 1073741824.0; // 2^30
    bool m_on = false;
    int64_t m_accel = 0;
    uint64_t m_hold = 0;
    int64_t m_speed = 0;
    int64_t m_target = 0;
    uint64_t m_targetTick = 0;
    int32_t m_velocity[6] = {};
    double m_rest[6] = {}; // parts of a count not yet moved
};

} // namespace emu
