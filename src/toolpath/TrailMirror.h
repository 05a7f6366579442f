#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "toolpath/TrailPoint.h"

// The GUI's copy of the live trail, laid out as the vertex buffer it feeds:
// Capacity + 1 slots, the last one repeating slot 0 so the ring draws as at
// most two line strips with no gap at the wrap.
class TrailMirror {
public:
    struct Span {
        int first = 0;
        int count = 0;
    };

    // Slot ranges written by the last copy; the GUI uploads just these.
    const std::vector<Span>& Dirty() const { return m_dirty; }
    // True when the whole buffer must be (re)created.
    bool NeedsFullUpload() const { return m_full; }
    void ClearDirty();
    // Strips to draw, oldest first: at most two.
    int Strips(Span out[2]) const;
    const std::vector<TrailPoint>& Slots() const { return m_slots; }
    int Capacity() const { return m_capacity; }
    bool Empty() const { return m_head == m_tail; }

private:
    friend class GcgToolPath;

    void Resize(int capacity);
    void Write(int index, const TrailPoint& p);

    std::vector<TrailPoint> m_slots;
    std::vector<Span> m_dirty;
    int m_capacity = 0;
    int m_tail = 0;
    int m_head = 0;
    bool m_full = true;
    uint64_t m_generation = ~uint64_t(0);
    uint64_t m_written = 0;
};
