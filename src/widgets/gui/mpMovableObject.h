#pragma once

#include "widgets/MovableShape.h"
#include "widgets/gui/mpLayer.h"

#include <memory>
#include <vector>

// A plot layer drawing a polygon given in a local frame and placed by a
// pose; its bounds are those of the placed outline.
class mpMovableObject : public mpLayer {
public:
    mpMovableObject();
    ~mpMovableObject() override;

    // Position of the local origin and counter-clockwise angle in radians.
    void SetPose(double x, double y, double angle);
    // The outline in the local frame; lists of different lengths are an error.
    void SetShape(std::vector<double> xs, std::vector<double> ys);

    // An empty outline has no bounds to fit to.
    bool HasBoundingBox() override { return !m_shape->OutlineXs().empty(); }
    double GetMinX() override { return m_shape->GetMinX(); }
    double GetMaxX() override { return m_shape->GetMaxX(); }
    double GetMinY() override { return m_shape->GetMinY(); }
    double GetMaxY() override { return m_shape->GetMaxY(); }
    void Plot(wxDC& dc, mpWindow& window) override;

    const MovableShape& Shape() const { return *m_shape; }

protected:
    explicit mpMovableObject(std::unique_ptr<MovableShape> shape);
    // Recomputes the outline; an error goes to the log and keeps the old one.
    void ShapeUpdated();

    std::unique_ptr<MovableShape> m_shape;
};
