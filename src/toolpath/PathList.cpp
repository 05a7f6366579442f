#include "toolpath/PathList.h"

void PathList::AddSegment(const PathVertex& a, const PathVertex& b, const DrawState& state)
{
    if (!m_runs.empty() && m_runs.back().state == state) {
        PathRun& r = m_runs.back();
        if (r.strip && m_vertices.back().SamePosition(a)) {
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
