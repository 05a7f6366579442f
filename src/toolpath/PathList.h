#pragma once

#include <cstddef>
#include <vector>

#include "toolpath/PathRun.h"
#include "toolpath/PathVertex.h"

// The preview of one tool between two tool changes: line segments in one
// vertex buffer, grouped into runs of equal state. Consecutive segments of a
// solid strip that lie exactly on one straight line are kept as one segment:
// the drawing is the same, with far fewer vertices to upload and draw.
class PathList {
public:
    int toolNumber = 0;
    int material = 0;
    bool visible = true;

    void AddSegment(const PathVertex& a, const PathVertex& b, const DrawState& state);
    void Reserve(size_t vertices) { m_vertices.reserve(vertices); }
    const std::vector<PathVertex>& Vertices() const { return m_vertices; }
    const std::vector<PathRun>& Runs() const { return m_runs; }
    size_t SegmentCount() const;

private:
    // The last run as separate lines, once it has a gap.
    void SplitLastRun();

    std::vector<PathVertex> m_vertices;
    std::vector<PathRun> m_runs;
};
