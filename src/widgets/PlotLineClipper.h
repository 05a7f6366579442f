#pragma once

#include <optional>

// Clips the segments of a polyline to a pixel rectangle. Each segment starts
// at the real previous vertex, not at where the previous segment was cut, so
// a line that leaves the rectangle and comes back re-enters where it really
// crosses the border.
class PlotLineClipper {
public:
    struct Point {
        int x, y;
        bool operator==(const Point&) const = default;
    };
    struct Segment {
        Point a, b;
        bool operator==(const Segment&) const = default;
    };

    PlotLineClipper(int left, int top, int right, int bottom)
        : m_left(left), m_top(top), m_right(right), m_bottom(bottom)
    {}

    // Starts a new polyline.
    void Rewind() { m_havePrevious = false; }
    // The visible part of the segment from the previous vertex to p, if any.
    std::optional<Segment> Next(Point p);

private:
    std::optional<Segment> Clip(Point a, Point b) const;

    int m_left, m_top, m_right, m_bottom;
    Point m_previous{};
    bool m_havePrevious = false;
};
