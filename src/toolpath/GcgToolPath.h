#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "foundation/XyzVector.h"
#include "toolpath/TrailPoint.h"

class TrailMirror;

// The live trail: a preallocated ring of machine positions. The thread that
// reads the machine appends; the GUI copies what is new into its mirror. The
// lock is held only while points are written or copied, never while drawing.
class GcgToolPath {
public:
    static constexpr int MinCapacity = 10000;
    static constexpr int MaxCapacity = 1000000;

    explicit GcgToolPath(int maxLines);
    virtual ~GcgToolPath() = default;

    // Sizes and empties the ring; returns the capacity, maxLines kept in range.
    int Init(int maxLines);
    // Init, then one point at start (cyan).
    int Reset(int maxLines, const XyzVector& start);
    // Never allocates; a full ring drops its oldest point.
    void AddPoint(const XyzVector& p, bool yellow);
    bool HasPoints() const;
    int Count() const;
    int Capacity() const;
    // The points from oldest to newest.
    std::vector<TrailPoint> Points() const;
    // Brings mirror up to date: only what was added since its last copy,
    // everything after a reset.
    void CopyChanges(TrailMirror& mirror) const;

    static int ClampCapacity(int maxLines);

private:
    mutable std::mutex m_lock;
    std::vector<TrailPoint> m_points;
    int m_tail = 0;
    int m_head = 0;
    uint64_t m_generation = 0; // counts resets
    uint64_t m_written = 0;    // points added since the last reset
};
