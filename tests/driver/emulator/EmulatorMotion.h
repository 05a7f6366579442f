#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

namespace emu {

// One entry of the controller's motion queue: a position record, or a
// velocity, outputs, PWM or synced-output record passed in queue order.
struct Entry {
    uint16_t ref;
    bool position;
    int32_t targets[6];
    int velocity = -1; // a velocity record's raw value, -1 for other records
    uint8_t type = 0;  // an output record's type and data, passed in queue order
    std::vector<uint8_t> data = {};
};

// The controller's path motion. The host samples its path at the distance
// one 5 ms tick covers at the velocity it sent before those positions; the
// controller runs along the queued targets and ramps its own path velocity:
// - velocities are raw, 65535 the maximum of the acceleration record; the
//   velocity in force for a position is the last one above 0 queued before
//   it (a 0 marks a point to come to rest at, the spacing after it is
//   unchanged), so a position stands for that much path;
// - the path velocity heads for the velocity in force times the feed
//   override and never exceeds the maximum, and changes by at most the
//   acceleration record's step a tick; looking ahead through the queue it
//   slows down in time to meet every smaller velocity queued (each one no
//   faster than its own value times the override), every 0, and the end of
//   the queue, so that it never runs out of path;
// - a stop (a stop record, a stop mask's hit, a feed override of 0) ramps
//   the path velocity down along the queued targets: at the e-stop
//   deceleration of the acceleration record for an emergency (the
//   acceleration when that is 0), else at the acceleration;
// - before the first acceleration record the controller knows no ramp: the
//   velocity follows at once, a position a tick at 100 % override, and a stop
//   halts at once.
// Per tick the path advances by the mean of the velocity before and after.
// The blend filter of the acceleration record is not modelled.
class EmulatorMotion {
public:
    static constexpr double Maximum = 65535.0;

    // The acceleration record's data: velocity step a tick, filter time,
    // third time and (from firmware "Sw V1.35") the e-stop deceleration.
    void Acceleration(const std::vector<uint8_t>& data);
    void SetOverride(int override) { m_override = override; }
    int Override() const { return m_override; }

    void Push(Entry e) { m_queue.push_back(std::move(e)); }
    // Ramps down to rest along the queue; at rest Halted() holds until the
    // queue is cleared (Clear) or the axes are put elsewhere (HaltAt).
    void Stop(bool emergency);
    bool Stopping() const { return m_stopping; }
    bool Halted() const { return m_stopping && m_speed == 0.0; }
    // Drops the queue: the axes stand where they are.
    void Clear();
    // The axes stand at these counts, at rest; the queue stays.
    void HaltAt(const int32_t counts[6]);
    // The host loaded an axis counter.
    void LoadAxis(int axis, int32_t count);

    // One tick: entries at the head of the queue pass, the axes move along
    // the positions. taken sees every entry leaving the queue, a position
    // once the axes are there; true while the axes move.
    bool Tick(const std::function<void(const Entry&)>& taken);

    const int32_t* Counts() const { return m_counts; }
    double Speed() const { return m_speed; }
    int Velocity() const { return m_velocity; }
    std::deque<Entry>& Queue() { return m_queue; }
    uint64_t Underruns() const { return m_underruns; }

private:
    bool Ramped() const { return m_step > 0; }
    // The velocity in force for queued positions while this is the last one.
    double SpacingAfter(int velocity, double spacing) const { return velocity > 0 ? velocity : spacing; }
    // Passes entries other than positions at the head of the queue.
    void PassRecords(const std::function<void(const Entry&)>& taken);
    // The highest velocity for the end of this tick that still meets every
    // slower point ahead at the given deceleration; scale is the override's
    // share for the queued velocities (0 and the queue's end stay 0).
    double LookAhead(double scale) const;
    double Bound(double w, double distance) const;

    std::deque<Entry> m_queue;
    int32_t m_counts[6] = {};
    int32_t m_from[6] = {}; // the last target reached
    double m_done = 0;      // share of the way from m_from to the head's targets
    double m_speed = 0;     // path velocity, raw
    double m_spacing = 0;   // velocity in force for the head position, raw (0: none yet)
    int m_velocity = 0;     // the last velocity record taken
    int m_override = 1024;  // 1024 = 100 %
    double m_step = 0;      // acceleration: velocity change a tick (0: none known)
    double m_estopStep = 0; // e-stop deceleration a tick (0: the acceleration)
    bool m_stopping = false;
    double m_stopStep = 0;
    uint64_t m_underruns = 0;
};

} // namespace emu
