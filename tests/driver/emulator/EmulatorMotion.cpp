#include "EmulatorMotion.h"

#include "EmulatorCodec.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace emu {

namespace {

// A position reached within this share of a raw velocity-tick counts as reached.
constexpr double kReachSlack = 1e-9;

} // namespace

void EmulatorMotion::Acceleration(const std::vector<uint8_t>& data)
{
    if (data.size() < 6)
        return;
    // A step that rounds to 0 is still a ramp, only a slow one.
    m_step = std::max<double>(1.0, Rd16(data.data()));
    m_estopStep = data.size() >= 8 ? Rd16(data.data() + 6) : 0.0;
}

void EmulatorMotion::Stop(bool emergency)
{
    // An emergency never stops more softly than a ramp of the path.
    const double step = emergency ? std::max(m_step, m_estopStep) : m_step;
    m_stopStep = m_stopping ? std::max(m_stopStep, step) : step;
    m_stopping = true;
    if (!Ramped())
        m_speed = 0;
}

void EmulatorMotion::Clear()
{
    m_queue.clear();
    m_velocity = 0;
    m_stopping = false;
    HaltAt(m_counts);
}

void EmulatorMotion::HaltAt(const int32_t counts[6])
{
    std::memmove(m_counts, counts, sizeof m_counts);
    std::memcpy(m_from, m_counts, sizeof m_from);
    m_done = 0;
    m_speed = 0;
}

void EmulatorMotion::LoadAxis(int axis, int32_t count)
{
    if (axis >= 0 && axis < 6)
        m_counts[axis] = m_from[axis] = count;
}

void EmulatorMotion::PassRecords(const std::function<void(const Entry&)>& taken)
{
    while (!m_queue.empty() && !m_queue.front().position) {
        const Entry e = std::move(m_queue.front());
        m_queue.pop_front();
        if (e.velocity >= 0) {
            m_velocity = e.velocity;
            m_spacing = SpacingAfter(e.velocity, m_spacing);
        }
        taken(e);
    }
}

double EmulatorMotion::Bound(double w, double distance) const
{
    // The velocity x at the end of this tick, after (speed + x) / 2 of path,
    // from which braking by the step a tick still meets w at the point:
    // x² ≤ w² + 2·step·(distance − (speed + x) / 2). Braking at exactly the
    // step keeps that true tick after tick.
    const double c = w * w + 2.0 * m_step * distance - m_step * m_speed;
    if (c <= 0)
        return 0;
    return (-m_step + std::sqrt(m_step * m_step + 4.0 * c)) / 2.0;
}

double EmulatorMotion::LookAhead(double scale) const
{
    double spacing = m_spacing > 0 ? m_spacing : Maximum;
    double distance = (1.0 - m_done) * spacing;
    double best = std::numeric_limits<double>::infinity();
    for (size_t i = 1; i < m_queue.size(); ++i) {
        const Entry& e = m_queue[i];
        if (e.position) {
            distance += spacing;
        } else if (e.velocity >= 0) {
            best = std::min(best, Bound(e.velocity * scale, distance));
            spacing = SpacingAfter(e.velocity, spacing);
        }
        if (Bound(0, distance) >= best)
            return best; // nothing further can be slower
    }
    return std::min(best, Bound(0, distance)); // the queue's end
}

bool EmulatorMotion::Tick(const std::function<void(const Entry&)>& taken)
{
    PassRecords(taken);
    if (m_queue.empty()) {
        if (m_velocity != 0 && !m_stopping)
            ++m_underruns;
        m_speed = 0;
        return false;
    }
    if (Halted())
        return false;
    const double spacing = m_spacing > 0 ? m_spacing : Maximum;
    const double share = m_override / 1024.0;
    const double target = m_stopping ? 0.0 : std::min(spacing * std::max(share, 0.0), Maximum);
    double next = target;
    double travel = target;
    if (Ramped()) {
        const double down = m_stopping ? m_stopStep : m_step;
        next = std::clamp(target, std::max(m_speed - down, 0.0), m_speed + m_step);
        // The queued velocities at the override: met unless that needs more
        // than the step (the override just fell); the unscaled ones, the
        // zeros and the queue's end always.
        next = std::min(next, std::max(m_speed - down, LookAhead(std::clamp(share, 0.0, 1.0))));
        next = std::max(std::min(next, LookAhead(1.0)), 0.0);
        travel = (m_speed + next) / 2.0;
    }
    m_speed = next;
    bool moved = false;
    while (travel > 0 && !m_queue.empty()) {
        const Entry& head = m_queue.front();
        const double length = m_spacing > 0 ? m_spacing : Maximum;
        const double remaining = (1.0 - m_done) * length;
        if (travel + kReachSlack >= remaining) {
            travel -= remaining;
            std::memcpy(m_counts, head.targets, sizeof m_counts);
            std::memcpy(m_from, head.targets, sizeof m_from);
            m_done = 0;
            const Entry e = std::move(m_queue.front());
            m_queue.pop_front();
            taken(e);
            PassRecords(taken);
        } else {
            m_done += travel / length;
            travel = 0;
            for (int i = 0; i < 6; ++i)
                m_counts[i] =
                    m_from[i] + static_cast<int32_t>((static_cast<int64_t>(head.targets[i]) - m_from[i]) * m_done);
        }
        moved = true;
    }
    if (m_queue.empty())
        m_speed = 0; // at the last target
    return moved;
}

} // namespace emu
