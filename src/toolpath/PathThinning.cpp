/*
 * Makes coarser copies of a path and picks the one to draw for a given pixel size. Levels thins
 * the full list anew for each tolerance, not the copy before, so the errors do not add up.
 * Counting and copying share KeptOfRun, which keeps the two in agreement.
 */
#include "toolpath/PathThinning.h"

#include <cmath>

#include "toolpath/PathList.h"
#include "toolpath/ProgramBox.h"

namespace {
float Distance2(const PathVertex& a, const PathVertex& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// Calls keep(index) for each vertex of run r that a copy at tolerance keeps.
template <typename Keep> void KeptOfRun(const std::vector<PathVertex>& v, const PathRun& r, float t2, Keep keep)
{
    const uint32_t end = r.first + r.count;
    if (!r.strip || r.count <= 2) {
        for (uint32_t i = r.first; i < end; ++i)
            keep(i);
        return;
    }
    // Distances are taken from the last vertex kept, not from the neighbour, so small steps add
    // up: at tolerance 1, vertices 0.4 apart on a straight line keep every third.
    uint32_t last = r.first;
    keep(last);
    for (uint32_t i = r.first + 1; i + 1 < end; ++i)
        if (Distance2(v[i], v[last]) >= t2)
            keep(last = i);
    // Kept whatever its distance, so a tiny closed loop still has two vertices to draw.
    keep(end - 1);
}

// How many vertices a copy at tolerance keeps, without making it.
size_t KeptVertices(const PathList& list, float tolerance)
{
    size_t n = 0;
    for (const PathRun& r : list.Runs())
        KeptOfRun(list.Vertices(), r, tolerance * tolerance, [&n](uint32_t) { ++n; });
    return n;
}
} // namespace

PathThinning::Level PathThinning::Thin(const PathList& list, float tolerance)
{
    Level level;
    level.tolerance = tolerance;
    const std::vector<PathVertex>& v = list.Vertices();
    level.vertices.reserve(v.size() / 2);
    level.runs.reserve(list.Runs().size());
    for (const PathRun& r : list.Runs()) {
        PathRun out = r;
        out.first = static_cast<uint32_t>(level.vertices.size());
        KeptOfRun(v, r, tolerance * tolerance, [&](uint32_t i) { level.vertices.push_back(v[i]); });
        out.count = static_cast<uint32_t>(level.vertices.size()) - out.first;
        level.runs.push_back(out);
    }
    return level;
}

std::vector<PathThinning::Level> PathThinning::Levels(const PathList& list, float base)
{
    std::vector<Level> levels;
    size_t previous = list.Vertices().size();
    // The negated comparison also turns away a NaN base.
    if (previous < MinVertices || !(base > 0) || !std::isfinite(base))
        return levels;
    float tolerance = base;
    for (int k = 0; k < 4; ++k) {
        tolerance *= 4;
        // Counted first: a path whose vertices lie far apart is not copied
        // whole only to be thrown away.
        if (KeptVertices(list, tolerance) * 4 > previous * 3)
            break;
        Level level = Thin(list, tolerance);
        // The next level is judged against this one: after 12000 vertices it may keep at most
        // 9000.
        previous = level.vertices.size();
        levels.push_back(std::move(level));
    }
    return levels;
}

float PathThinning::BaseTolerance(const ProgramBox& box)
{
    const float x = box.Size(0), y = box.Size(1), z = box.Size(2);
    return std::sqrt(x * x + y * y + z * z) / 4096;
}

int PathThinning::Choose(const std::vector<Level>& levels, float pixel)
{
    int chosen = -1;
    // Relies on tolerances that rise with the index, as Levels leaves them, so the last match is
    // the coarsest.
    for (size_t i = 0; i < levels.size(); ++i)
        if (levels[i].tolerance <= pixel)
            chosen = static_cast<int>(i);
    return chosen;
}
