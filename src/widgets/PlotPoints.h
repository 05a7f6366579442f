#pragma once

#include <string>
#include <vector>

// The data of a point-list plot layer and its bounds, kept when the data is
// set so that fitting does not scan the points.
class PlotPoints {
public:
    static constexpr const char* kLengthError = "wxMathPlot error: X and Y vector are not of the same length!";

    // Different lengths keep the previous data and return false. Bounds are
    // widened by half a unit on each side; no points give -1..1 on both axes.
    bool SetData(const std::vector<double>& xs, const std::vector<double>& ys);

    const std::vector<double>& Xs() const { return m_xs; }
    const std::vector<double>& Ys() const { return m_ys; }
    double GetMinX() const { return m_minX; }
    double GetMaxX() const { return m_maxX; }
    double GetMinY() const { return m_minY; }
    double GetMaxY() const { return m_maxY; }

private:
    std::vector<double> m_xs, m_ys;
    double m_minX = -1, m_maxX = 1, m_minY = -1, m_maxY = 1;
};
