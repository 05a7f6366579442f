/*
 * Keeps a ring of trail points in a flat buffer and splits its live part, from tail up to but not
 * including head, into line strips.
 */
#include "toolpath/TrailMirror.h"

void TrailMirror::ClearDirty()
{
    m_dirty.clear();
    m_full = false;
}

int TrailMirror::Strips(Span out[2]) const
{
    if (m_head == m_tail)
        return 0;
    if (m_tail < m_head) {
        out[0] = {m_tail, m_head - m_tail};
        return 1;
    }
    // Slot 0 is not live yet, so the strip must stop before its copy.
    if (m_head == 0) {
        out[0] = {m_tail, m_capacity - m_tail};
        return 1;
    }
    // Through the copy of slot 0 at index Capacity, so the wrap leaves no gap.
    out[0] = {m_tail, m_capacity - m_tail + 1};
    if (m_head == 1)
        return 1;
    // With capacity 8, tail 5 and head 3 the strips are {5, 4} and {0, 3}.
    out[1] = {0, m_head};
    return 2;
}

void TrailMirror::Resize(int capacity)
{
    m_capacity = capacity;
    m_slots.assign(static_cast<size_t>(capacity) + 1, TrailPoint{});
    m_dirty.clear();
    m_dirty.reserve(4);
    m_full = true;
}

void TrailMirror::Write(int index, const TrailPoint& p)
{
    m_slots[static_cast<size_t>(index)] = p;
    if (index == 0)
        m_slots[static_cast<size_t>(m_capacity)] = p;
}
