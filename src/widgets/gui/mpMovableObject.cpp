/*
 * Draws a MovableShape's outline as a plot layer. SetPose and SetShape change the shape and then
 * call ShapeUpdated, which recomputes the placed outline; Plot and the bounds read that result, so
 * a change that skips the update does not show.
 */
#include "widgets/gui/mpMovableObject.h"

#include "widgets/gui/mpWindow.h"

#include <wx/log.h>

mpMovableObject::mpMovableObject() : mpMovableObject(std::make_unique<MovableShape>())
{}

mpMovableObject::mpMovableObject(std::unique_ptr<MovableShape> shape) : m_shape(std::move(shape))
{
    m_kind = KindPlot;
}

mpMovableObject::~mpMovableObject() = default;

void mpMovableObject::SetPose(double x, double y, double angle)
{
    m_shape->SetPose(x, y, angle);
    ShapeUpdated();
}

void mpMovableObject::SetShape(std::vector<double> xs, std::vector<double> ys)
{
    m_shape->SetShape(std::move(xs), std::move(ys));
    ShapeUpdated();
}

void mpMovableObject::ShapeUpdated()
{
    // An empty string means success; any other text is the error to log.
    const std::string error = m_shape->ShapeUpdated();
    if (!error.empty())
        wxLogError("%s", wxString(error));
}

void mpMovableObject::Plot(wxDC& dc, mpWindow& window)
{
    if (!m_visible)
        return;
    const PlotView& v = window.View();
    // The outline is already placed by the pose, so the view's conversion to pixels is all that is
    // left to do.
    const std::vector<double>& xs = m_shape->OutlineXs();
    const std::vector<double>& ys = m_shape->OutlineYs();
    m_points.clear();
    for (size_t i = 0; i < xs.size(); ++i)
        m_points.emplace_back(v.XToPixel(xs[i]), v.YToPixel(ys[i]));
    dc.SetPen(m_pen);
    // Points are joined in order with no closing line, so a closed figure needs its first point
    // repeated at the end of the outline.
    DrawPolyline(dc, m_points);
    // With no points there is no corner to put the name at.
    if (m_points.empty() || m_name.empty() || !m_showName)
        return;
    // The name just right of the outline's top-right corner.
    dc.SetFont(m_font);
    dc.DrawText(m_name, v.XToPixel(m_shape->GetMaxX()) + 4, v.YToPixel(m_shape->GetMaxY()));
}
