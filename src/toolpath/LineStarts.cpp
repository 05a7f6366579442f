#include "toolpath/LineStarts.h"

#include "interpreter/HugePages.h"

#include <algorithm>

LineStarts::Point LineStarts::ToPoint(const XyzVector& p)
{
    return {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)};
}

void LineStarts::Reset(const XyzVector& start, size_t expectedLines)
{
    m_points.clear();
    m_set.clear();
    // Grown by doubling, the table would be copied and touched twice over.
    m_points.reserve(expectedLines + 1);
    m_set.reserve(expectedLines + 1);
    // Written a line at a time on the recording's drawing side: in pages of
    // 2 MB, a ten-million-line table faults a few hundred times, not some
    // thirty thousand.
    PreferHugePages(m_points.data(), m_points.capacity() * sizeof(Point));
    m_points.push_back(ToPoint(start));
    m_set.push_back(true);
}

void LineStarts::Record(int line, const XyzVector& p)
{
    if (line <= 0)
        return;
    const auto index = static_cast<size_t>(line);
    if (index < m_points.size()) {
        if (!m_set[index]) {
            m_points[index] = ToPoint(p);
            m_set[index] = true;
        }
        return;
    }
    const Point carry = m_points.empty() ? Point{0, 0, 0} : m_points.back();
    m_points.resize(index, carry);
    m_set.resize(index, false);
    m_points.push_back(ToPoint(p));
    m_set.push_back(true);
}

bool LineStarts::Get(int line, XyzVector& out) const
{
    if (line <= 0 || line >= Size())
        return false;
    const Point& p = m_points[static_cast<size_t>(line)];
    out = XyzVector(p[0], p[1], p[2]);
    return true;
}

bool LineStarts::HighestZUpTo(int line, double& z) const
{
    bool first = true, found = false;
    const size_t end = std::min(m_points.size(), static_cast<size_t>(std::max(line, 0)) + 1);
    for (size_t i = 1; i < end; ++i) {
        if (!m_set[i])
            continue;
        if (first) {
            first = false;
            continue;
        }
        z = found ? std::max(z, static_cast<double>(m_points[i][2])) : static_cast<double>(m_points[i][2]);
        found = true;
    }
    return found;
}
