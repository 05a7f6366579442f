/*
 * Stores the points of a plot with their padded bounds; a single point at x = 3 gets the bounds
 * 2.5 to 3.5, so its span isn't zero.
 */
#include "widgets/PlotPoints.h"

#include <algorithm>

bool PlotPoints::SetData(const std::vector<double>& xs, const std::vector<double>& ys)
{
    if (xs.size() != ys.size())
        return false;
    m_xs = xs;
    m_ys = ys;
    if (xs.empty()) {
        m_minX = m_minY = -1;
        m_maxX = m_maxY = 1;
        return true;
    }
    const auto [minX, maxX] = std::minmax_element(xs.begin(), xs.end());
    const auto [minY, maxY] = std::minmax_element(ys.begin(), ys.end());
    m_minX = *minX - 0.5;
    m_maxX = *maxX + 0.5;
    m_minY = *minY - 0.5;
    m_maxY = *maxY + 0.5;
    return true;
}
