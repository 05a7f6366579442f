#include "toolpath/PathList.h"

namespace {
// True when q lies on the straight line from p to b, strictly between them:
// the two steps point the same way and their cross product, taken in double
// from the stored coordinates, is exactly zero.
bool PathListContinuesStraight(const PathVertex& p, const PathVertex& q, const PathVertex& b)
{
    const double ux = static_cast<double>(q.x) - p.x, uy = static_cast<double>(q.y) - p.y,
                 uz = static_cast<double>(q.z) - p.z;
    const double vx = static_cast<double>(b.x) - q.x, vy = static_cast<double>(b.y) - q.y,
                 vz = static_cast<double>(b.z) - q.z;
    return uy * vz - uz * vy == 0.0 && uz * vx - ux * vz == 0.0 && ux * vy - uy * vx == 0.0 &&
           ux * vx + uy * vy + uz * vz > 0.0;
}

bool PathListSameNormal(const PathVertex& a, const PathVertex& b)
{
    return a.nx == b.nx && a.ny == b.ny && a.nz == b.nz;
}
} // namespace

void PathList::AddSegment(const PathVertex& a, const PathVertex& b, const DrawState& state)
{
    if (!m_runs.empty() && m_runs.back().state == state) {
        PathRun& r = m_runs.back();
        if (r.strip && m_vertices.back().SamePosition(a)) {
            // A straight continuation moves the strip's end instead of adding a
            // vertex: a surfacing pass draws its rows as a few long lines. Not
            // on a dashed strip, whose dashes would restart should it be split.
            const size_t n = m_vertices.size();
            if (r.count >= 2 && state.stippleFactor == 0 && PathListSameNormal(m_vertices[n - 2], a) &&
                PathListContinuesStraight(m_vertices[n - 2], m_vertices[n - 1], b)) {
                m_vertices[n - 1] = b;
                return;
            }
            m_vertices.push_back(b);
            // The shared vertex takes the normal of the segment it starts.
            m_vertices[m_vertices.size() - 2].CopyNormal(a);
            r.count += 1;
            return;
        }
        if (r.strip)
            SplitLastRun();
        m_vertices.push_back(a);
        m_vertices.push_back(b);
        m_runs.back().count += 2;
        return;
    }
    m_runs.push_back({static_cast<uint32_t>(m_vertices.size()), 2, true, state});
    m_vertices.push_back(a);
    m_vertices.push_back(b);
}

void PathList::SplitLastRun()
{
    PathRun& r = m_runs.back();
    r.strip = false;
    if (r.count <= 2)
        return;
    std::vector<PathVertex> strip(m_vertices.begin() + r.first, m_vertices.end());
    m_vertices.resize(r.first);
    for (size_t i = 0; i + 1 < strip.size(); ++i) {
        PathVertex end = strip[i + 1];
        end.CopyNormal(strip[i]);
        m_vertices.push_back(strip[i]);
        m_vertices.push_back(end);
    }
    r.count = static_cast<uint32_t>(m_vertices.size()) - r.first;
}

size_t PathList::SegmentCount() const
{
    size_t n = 0;
    for (const PathRun& r : m_runs)
        n += r.SegmentCount();
    return n;
}
