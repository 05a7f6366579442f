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
} // namespace

PathThinning::Level PathThinning::Thin(const PathList& list, float tolerance)
{
    Level level;
    level.tolerance = tolerance;
    const float t2 = tolerance * tolerance;
    const std::vector<PathVertex>& v = list.Vertices();
    level.vertices.reserve(v.size() / 2);
    level.runs.reserve(list.Runs().size());
    for (const PathRun& r : list.Runs()) {
        PathRun out = r;
        out.first = static_cast<uint32_t>(level.vertices.size());
        const uint32_t end = r.first + r.count;
        if (!r.strip || r.count <= 2) {
            level.vertices.insert(level.vertices.end(), v.begin() + r.first, v.begin() + end);
        } else {
            level.vertices.push_back(v[r.first]);
            for (uint32_t i = r.first + 1; i + 1 < end; ++i)
                if (Distance2(v[i], level.vertices.back()) >= t2)
                    level.vertices.push_back(v[i]);
            level.vertices.push_back(v[end - 1]);
        }
        out.count = static_cast<uint32_t>(level.vertices.size()) - out.first;
        level.runs.push_back(out);
    }
    return level;
}

std::vector<PathThinning::Level> PathThinning::Levels(const PathList& list, float base)
{
    std::vector<Level> levels;
    size_t previous = list.Vertices().size();
    if (previous < MinVertices || !(base > 0) || !std::isfinite(base))
        return levels;
    float tolerance = base;
    for (int k = 0; k < 4; ++k) {
        tolerance *= 4;
        Level level = Thin(list, tolerance);
        if (level.vertices.size() * 4 > previous * 3)
            break;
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
    for (size_t i = 0; i < levels.size(); ++i)
        if (levels[i].tolerance <= pixel)
            chosen = static_cast<int>(i);
    return chosen;
}
