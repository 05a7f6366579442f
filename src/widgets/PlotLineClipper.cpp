/*
 * Cuts each polyline segment to the rectangle by narrowing the range of its parameter t, border by
 * border.
 */
#include "widgets/PlotLineClipper.h"

#include <cmath>

std::optional<PlotLineClipper::Segment> PlotLineClipper::Next(Point p)
{
    // The first point gives a segment of zero length, visible if the point lies inside.
    const Point from = m_havePrevious ? m_previous : p;
    m_previous = p;
    m_havePrevious = true;
    return Clip(from, p);
}

// Liang-Barsky in double precision, rounded to the nearest pixel.
std::optional<PlotLineClipper::Segment> PlotLineClipper::Clip(Point a, Point b) const
{
    const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
    double t0 = 0, t1 = 1;
    // Negative p means the line enters across this border, positive that it leaves, zero that it
    // runs parallel. From x -50 to 50 with left 0, p is -100 and q is -50, so t0 becomes 0.5.
    auto edge = [&](double p, double q) {
        if (p == 0)
            return q >= 0;
        const double r = q / p;
        if (p < 0) {
            if (r > t1)
                return false;
            if (r > t0)
                t0 = r;
        } else {
            if (r < t0)
                return false;
            if (r < t1)
                t1 = r;
        }
        return true;
    };
    if (!edge(-dx, double(a.x) - m_left) || !edge(dx, double(m_right) - a.x) || !edge(-dy, double(a.y) - m_top) ||
        !edge(dy, double(m_bottom) - a.y))
        return std::nullopt;
    auto at = [&](double t) {
        return Point{static_cast<int>(std::lround(a.x + t * dx)), static_cast<int>(std::lround(a.y + t * dy))};
    };
    return Segment{t0 == 0 ? a : at(t0), t1 == 1 ? b : at(t1)};
}
