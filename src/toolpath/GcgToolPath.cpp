/*
 * Keeps the trail as a ring of view-space points that one thread can append to while another
 * copies them out. m_head is the slot for the next point and m_tail the oldest point; equal
 * indices mean empty, so one slot stays free and the ring holds at most capacity - 1 points. The
 * methods that touch the ring take the lock themselves, and std::mutex is not recursive, so none
 * may call another while holding it.
 */
#include "toolpath/GcgToolPath.h"

#include <algorithm>

#include "toolpath/TrailMirror.h"

namespace {
// Machine X, Y, Z become view X, Z, -Y: (1, 2, 3) is stored as (1, 3, -2). The colour is yellow
// (1, 1, 0) or cyan (0, 1, 1).
TrailPoint ViewPoint(const XyzVector& p, bool yellow)
{
    TrailPoint t;
    t.x = static_cast<float>(p.x);
    t.y = static_cast<float>(p.z);
    t.z = static_cast<float>(-p.y);
    t.r = yellow ? 1.0f : 0.0f;
    t.g = 1.0f;
    t.b = yellow ? 0.0f : 1.0f;
    return t;
}
} // namespace

GcgToolPath::GcgToolPath(int maxLines)
{
    Init(maxLines);
}

int GcgToolPath::ClampCapacity(int maxLines)
{
    return std::clamp(maxLines, MinCapacity, MaxCapacity);
}

int GcgToolPath::Init(int maxLines)
{
    const int capacity = ClampCapacity(maxLines);
    std::lock_guard<std::mutex> guard(m_lock);
    // Every load resets the trail: the ring of the same size is cleared in
    // place rather than made anew (a large block each time).
    if (m_points.size() == static_cast<size_t>(capacity))
        std::fill(m_points.begin(), m_points.end(), TrailPoint{});
    else
        std::vector<TrailPoint>(static_cast<size_t>(capacity)).swap(m_points);
    m_tail = m_head = 0;
    m_written = 0;
    // m_written starts again from 0, so it can't show a mirror that its points are gone; the new
    // generation makes CopyChanges start over.
    ++m_generation;
    return capacity;
}

int GcgToolPath::Reset(int maxLines, const XyzVector& start)
{
    const int capacity = Init(maxLines);
    AddPoint(start, false);
    return capacity;
}

void GcgToolPath::AddPoint(const XyzVector& p, bool yellow)
{
    const TrailPoint t = ViewPoint(p, yellow);
    std::lock_guard<std::mutex> guard(m_lock);
    const int capacity = static_cast<int>(m_points.size());
    m_points[static_cast<size_t>(m_head)] = t;
    m_head = m_head + 1 == capacity ? 0 : m_head + 1;
    // The head has caught up with the tail: the oldest point is given up, since equal indices
    // would read as an empty ring.
    if (m_head == m_tail)
        m_tail = m_tail + 1 == capacity ? 0 : m_tail + 1;
    ++m_written;
}

bool GcgToolPath::HasPoints() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_head != m_tail;
}

int GcgToolPath::Count() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    const int capacity = static_cast<int>(m_points.size());
    // Adding capacity keeps the difference from going negative after a wrap: head 3 and tail 4 in
    // a ring of 10000 give 9999, a full ring.
    return (m_head - m_tail + capacity) % capacity;
}

int GcgToolPath::Capacity() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return static_cast<int>(m_points.size());
}

std::vector<TrailPoint> GcgToolPath::Points() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    std::vector<TrailPoint> out;
    const int capacity = static_cast<int>(m_points.size());
    for (int i = m_tail; i != m_head; i = i + 1 == capacity ? 0 : i + 1)
        out.push_back(m_points[static_cast<size_t>(i)]);
    return out;
}

void GcgToolPath::CopyChanges(TrailMirror& mirror) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    const int capacity = static_cast<int>(m_points.size());
    const bool fresh = mirror.m_generation != m_generation || mirror.m_capacity != capacity;
    if (fresh) {
        mirror.Resize(capacity);
        mirror.m_generation = m_generation;
        mirror.m_written = 0;
    }
    const uint64_t added = m_written - mirror.m_written;
    // Everything still in the ring when more was added than it keeps.
    const int count = static_cast<int>(std::min<uint64_t>(added, static_cast<uint64_t>(capacity - 1)));
    // With capacity 10000, head 5 and 8 new points, start is 9997: the first run covers slots 9997
    // to 9999, the second 0 to 4.
    int start = (m_head - count + capacity) % capacity;
    int left = count;
    while (left > 0) {
        const int run = std::min(left, capacity - start);
        for (int i = start; i < start + run; ++i)
            mirror.Write(i, m_points[static_cast<size_t>(i)]);
        mirror.m_dirty.push_back({start, run});
        if (start == 0)
            mirror.m_dirty.push_back({capacity, 1});
        left -= run;
        start = 0;
    }
    mirror.m_tail = m_tail;
    mirror.m_head = m_head;
    mirror.m_written = m_written;
}
