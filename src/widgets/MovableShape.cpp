/*
 * Turns the local polygon by the pose angle, shifts it to the pose position and collects the
 * bounding box on the way. The setters do not refresh the outline, so ShapeUpdated must follow a
 * change of pose or shape.
 */
#include "widgets/MovableShape.h"

#include <algorithm>
#include <cmath>

std::string MovableShape::ShapeUpdated()
{
    if (m_shapeXs.size() != m_shapeYs.size())
        return "[mpMovableObject::ShapeUpdated] Error, m_shape_xs and m_shape_ys have different lengths!";
    const double cs = std::cos(m_refAngle), sn = std::sin(m_refAngle);
    m_outlineXs.resize(m_shapeXs.size());
    m_outlineYs.resize(m_shapeXs.size());
    // Inverted bounds let the first point set all four.
    m_minX = m_minY = 1e300;
    m_maxX = m_maxY = -1e300;
    for (size_t i = 0; i < m_shapeXs.size(); ++i) {
        const double x = m_refX + cs * m_shapeXs[i] - sn * m_shapeYs[i];
        const double y = m_refY + sn * m_shapeXs[i] + cs * m_shapeYs[i];
        m_outlineXs[i] = x;
        m_outlineYs[i] = y;
        m_minX = std::min(m_minX, x);
        m_maxX = std::max(m_maxX, x);
        m_minY = std::min(m_minY, y);
        m_maxY = std::max(m_maxY, y);
    }
    return {};
}
