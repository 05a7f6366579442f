#pragma once

#include <string>
#include <vector>

// A polygon in a local frame placed in the plot by a pose (position and
// counter-clockwise angle in radians), with its outline in data coordinates.
class MovableShape {
public:
    virtual ~MovableShape() = default;

    void SetPose(double x, double y, double angle)
    {
        m_refX = x;
        m_refY = y;
        m_refAngle = angle;
    }
    void SetShape(std::vector<double> xs, std::vector<double> ys)
    {
        m_shapeXs = std::move(xs);
        m_shapeYs = std::move(ys);
    }

    // Recomputes the outline and its box; returns an error text (and keeps
    // the previous outline) when the local shape's coordinate lists differ in length.
    std::string ShapeUpdated();

    const std::vector<double>& ShapeXs() const { return m_shapeXs; }
    const std::vector<double>& ShapeYs() const { return m_shapeYs; }
    const std::vector<double>& OutlineXs() const { return m_outlineXs; }
    const std::vector<double>& OutlineYs() const { return m_outlineYs; }
    // With no points the box is empty: min above max.
    double GetMinX() const { return m_minX; }
    double GetMaxX() const { return m_maxX; }
    double GetMinY() const { return m_minY; }
    double GetMaxY() const { return m_maxY; }

protected:
    std::vector<double> m_shapeXs, m_shapeYs;

private:
    double m_refX = 0, m_refY = 0, m_refAngle = 0;
    std::vector<double> m_outlineXs, m_outlineYs;
    double m_minX = 1e300, m_maxX = -1e300, m_minY = 1e300, m_maxY = -1e300;
};
