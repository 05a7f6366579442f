#pragma once

#include <atomic>
#include <cstdint>

// The axes the current user may jog with a wheel. The GUI thread publishes
// them at every change of user; the device readers read them at each count,
// so that a count never moves an axis for a user without its right.
class WheelJogRights {
public:
    struct Snapshot {
        uint32_t user = 0; // changes with every publication
        uint32_t axes = 0;
        bool MayJog(int axis) const { return axis >= 0 && axis < 32 && (axes & (1u << axis)) != 0; }
    };

    // GUI thread only.
    void Publish(uint32_t axes)
    {
        const uint32_t user = static_cast<uint32_t>(m_state.load() >> 32) + 1;
        m_state.store(static_cast<uint64_t>(user) << 32 | axes);
    }

    // Any thread; nothing is permitted before the first publication.
    Snapshot Read() const
    {
        const uint64_t state = m_state.load();
        return {static_cast<uint32_t>(state >> 32), static_cast<uint32_t>(state)};
    }

private:
    std::atomic<uint64_t> m_state{0};
};
