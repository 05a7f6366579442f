#pragma once

#include <vector>

// Geometry of the angular meter. Angles are degrees: 0 points left of the
// centre, 90 up, 180 right; a start angle above the end angle runs the scale
// the other way.
class MeterGeometry {
public:
    struct Point {
        int x, y;
        bool operator==(const Point&) const = default;
    };
    struct Tick {
        double angle;
        int label;
    };

    MeterGeometry(int rangeMin, int rangeMax, int angleStart, int angleEnd)
        : m_rangeMin(rangeMin), m_rangeMax(rangeMax), m_angleStart(angleStart), m_angleEnd(angleEnd)
    {}

    // Whole degrees from the start angle, truncated toward zero; values outside
    // the range point beyond the scale. An empty range keeps the needle at the start.
    int NeedlePosition(int value) const;
    // The tick count plus two major ticks from the start to the end angle, each
    // with the range value it stands for.
    std::vector<Tick> MajorTicks(int tickCount) const;

    // The point at a distance from the centre of a w by h client area.
    static Point PointAt(int w, int h, double distance, double angleDegrees);

private:
    int m_rangeMin, m_rangeMax, m_angleStart, m_angleEnd;
};
