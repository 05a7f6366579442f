#include "import/GerberPadMerger.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_map>

namespace {

GerberRect Widened(const GerberRect& r)
{
    const double w = GerberPadMerger::Widening;
    return {r.xmin - w, r.xmax + w, r.ymin - w, r.ymax + w};
}

bool Within(double v, double lo, double hi)
{
    return v >= lo && v <= hi;
}

// Corners of the areas in square cells; areas with a coordinate too large
// for a cell number are kept aside and tested every time. Dead areas leave
// the cells as they are met, so no area is looked at again after it merged.
class CornerGrid {
public:
    explicit CornerGrid(const std::vector<GerberRect>& areas) : m_areas(areas)
    {
        double sum = 0;
        std::size_t counted = 0;
        for (const GerberRect& a : areas) {
            const double size = (a.xmax - a.xmin) + (a.ymax - a.ymin);
            if (std::isfinite(size) && size >= 0) {
                sum += size / 2;
                ++counted;
            }
        }
        m_cell = std::max(counted > 0 ? sum / static_cast<double>(counted) : 1.0, 1e-3) + 2 * GerberPadMerger::Widening;
        for (int i = 0; i < static_cast<int>(areas.size()); ++i) {
            const GerberRect& a = areas[static_cast<std::size_t>(i)];
            std::int64_t cx[2], cy[2];
            if (!Cell(a.xmin, cx[0]) || !Cell(a.xmax, cx[1]) || !Cell(a.ymin, cy[0]) || !Cell(a.ymax, cy[1])) {
                m_aside.push_back(i);
                continue;
            }
            std::uint64_t done[4];
            int n = 0;
            for (auto x : cx)
                for (auto y : cy) {
                    const std::uint64_t key = Key(x, y);
                    if (std::find(done, done + n, key) == done + n) {
                        done[n++] = key;
                        m_cells[key].push_back(i);
                    }
                }
        }
    }

    // Grows r by every live area that touches it, again and again until none
    // does, and marks those areas dead. Each round looks only at the cells the
    // box reached since the last round and at the rim of those it had covered.
    void Grow(GerberRect& r, std::vector<bool>& alive)
    {
        bool searched = false;
        std::int64_t sx0 = 0, sx1 = -1, sy0 = 0, sy1 = -1; // cells looked at in full
        for (bool grown = true; grown;) {
            grown = false;
            const GerberRect before = r;
            const auto absorb = [&](std::vector<int>& list) {
                std::size_t keep = 0;
                for (std::size_t k = 0; k < list.size(); ++k) {
                    const int j = list[k];
                    if (!alive[static_cast<std::size_t>(j)])
                        continue; // dropped from the cell
                    list[keep++] = j;
                    const GerberRect& s = m_areas[static_cast<std::size_t>(j)];
                    if (GerberPadMerger::Touches(before, s)) {
                        alive[static_cast<std::size_t>(j)] = false;
                        r = {std::min(r.xmin, s.xmin), std::max(r.xmax, s.xmax), std::min(r.ymin, s.ymin),
                             std::max(r.ymax, s.ymax)};
                        grown = true;
                    }
                }
                list.resize(keep);
            };
            absorb(m_aside);
            const GerberRect w = Widened(before);
            std::int64_t x0, x1, y0, y1;
            const bool inGrid = Cell(w.xmin, x0) && Cell(w.xmax, x1) && Cell(w.ymin, y0) && Cell(w.ymax, y1);
            const double span = inGrid ? static_cast<double>(x1 - x0 + 1) * static_cast<double>(y1 - y0 + 1) : 0;
            if (!inGrid || span > static_cast<double>(m_cells.size())) {
                // A box over more cells than hold areas: every filled cell is cheaper.
                for (auto& [key, list] : m_cells)
                    absorb(list);
                searched = false;
                continue;
            }
            for (std::int64_t x = x0; x <= x1; ++x)
                for (std::int64_t y = y0; y <= y1; ++y) {
                    // Cells inside the rim of last round's box had nothing left that could touch.
                    if (searched && x > sx0 && x < sx1 && y > sy0 && y < sy1)
                        continue;
                    const auto it = m_cells.find(Key(x, y));
                    if (it != m_cells.end())
                        absorb(it->second);
                }
            searched = true;
            sx0 = x0, sx1 = x1, sy0 = y0, sy1 = y1;
        }
    }

private:
    bool Cell(double v, std::int64_t& cell) const
    {
        const double c = std::floor(v / m_cell);
        if (!(std::fabs(c) < 1e9))
            return false;
        cell = static_cast<std::int64_t>(c);
        return true;
    }
    static std::uint64_t Key(std::int64_t x, std::int64_t y)
    {
        return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32) | static_cast<std::uint32_t>(y);
    }

    const std::vector<GerberRect>& m_areas;
    double m_cell = 1;
    std::unordered_map<std::uint64_t, std::vector<int>> m_cells;
    std::vector<int> m_aside;
};

} // namespace

bool GerberPadMerger::Touches(const GerberRect& r, const GerberRect& s)
{
    const GerberRect w = Widened(r);
    return (Within(s.xmin, w.xmin, w.xmax) || Within(s.xmax, w.xmin, w.xmax)) &&
           (Within(s.ymin, w.ymin, w.ymax) || Within(s.ymax, w.ymin, w.ymax));
}

void GerberPadMerger::AddPad(const GerberRect& r, std::vector<GerberAperture>& apertures, std::vector<GerberPad>& pads)
{
    const GerberRect w = Widened(r);
    const double width = w.xmax - w.xmin, height = w.ymax - w.ymin;
    std::size_t index = 0;
    while (index < apertures.size() && !(std::fabs(apertures[index].width - width) < SizeTolerance &&
                                         std::fabs(apertures[index].height - height) < SizeTolerance))
        ++index;
    if (index == apertures.size())
        apertures.push_back({static_cast<int>(apertures.size()) + 100, 1, width, height});
    pads.push_back({(w.xmin + w.xmax) / 2, (w.ymin + w.ymax) / 2, static_cast<unsigned>(index)});
}

void GerberPadMerger::Merge(const std::vector<GerberRect>& areas, std::vector<GerberAperture>& apertures,
                            std::vector<GerberPad>& pads)
{
    // The box an area grows to does not depend on the order in which the
    // touching areas join it, so each round takes all it finds at once.
    CornerGrid grid(areas);
    std::vector<bool> alive(areas.size(), true);
    for (std::size_t i = 0; i < areas.size(); ++i) {
        if (!alive[i])
            continue;
        alive[i] = false;
        GerberRect r = areas[i];
        grid.Grow(r, alive);
        AddPad(r, apertures, pads);
    }
}
