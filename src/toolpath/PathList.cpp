#include "toolpath/PathList.h"

void PathList::AddSegment(const PathVertex& a, const PathVertex& b, const DrawState& state)
{
    if (m_runs.empty() || !(m_runs.back().state == state))
        m_runs.push_back({static_cast<uint32_t>(m_vertices.size()), 0, state});
    m_vertices.push_back(a);
    m_vertices.push_back(b);
    m_runs.back().count += 2;
}
