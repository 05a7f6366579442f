#include "postprocessor/SegmentEndIndex.h"

#include <algorithm>
#include <cmath>

SegmentEndIndex::SegmentEndIndex(double tolerance)
    : m_tolerance(tolerance),
      // Twice the tolerance: two points within it never lie more than one
      // cell apart, whatever the rounding of the division.
      m_cell(tolerance > 0 ? 2.0 * tolerance : 1e-9)
{}

std::size_t SegmentEndIndex::KeyHash::operator()(const Key& k) const
{
    uint64_t h = static_cast<uint64_t>(k.x) * 0x9E3779B97F4A7C15ull;
    h ^= static_cast<uint64_t>(k.y) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
    h ^= static_cast<uint64_t>(k.z) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
    return static_cast<std::size_t>(h);
}

SegmentEndIndex::Key SegmentEndIndex::Cell(double x, double y, double z) const
{
    auto c = [this](double v) {
        const double q = std::floor(v / m_cell);
        // Far outside any drawing; keeps the conversion defined.
        return static_cast<int64_t>(std::clamp(q, -4e18, 4e18));
    };
    return {c(x), c(y), c(z)};
}

void SegmentEndIndex::Add(int segment, bool isEnd, double x, double y, double z)
{
    m_cells[Cell(x, y, z)].push_back({segment, isEnd});
}

void SegmentEndIndex::Remove(int segment, bool isEnd, double x, double y, double z)
{
    auto it = m_cells.find(Cell(x, y, z));
    if (it == m_cells.end())
        return;
    auto& v = it->second;
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (v[i].segment == segment && v[i].isEnd == isEnd) {
            v[i] = v.back();
            v.pop_back();
            break;
        }
    }
    if (v.empty())
        m_cells.erase(it);
}

void SegmentEndIndex::Candidates(double x, double y, double z, std::vector<int>& out) const
{
    if (m_cells.empty())
        return;
    const Key k = Cell(x, y, z);
    for (int64_t dx = -1; dx <= 1; ++dx)
        for (int64_t dy = -1; dy <= 1; ++dy)
            for (int64_t dz = -1; dz <= 1; ++dz) {
                auto it = m_cells.find({k.x + dx, k.y + dy, k.z + dz});
                if (it == m_cells.end())
                    continue;
                for (const Entry& e : it->second)
                    out.push_back(e.segment);
            }
}

void SegmentEndIndex::Clear()
{
    m_cells.clear();
    m_known = 0;
}
