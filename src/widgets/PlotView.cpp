/*
 * Keeps the mapping between data and pixels as a scale per axis plus the data point at the
 * window's top-left pixel. Fit derives both from a desired range, which is remembered so that
 * Refit can repeat it for a new size. Zoom and PanBy change the origin and the desired range
 * together, while ScrollTo moves the origin alone. Margins enter the origin, so they should be set
 * before fitting.
 */
#include "widgets/PlotView.h"

#include <algorithm>
#include <cmath>

namespace {

double ClampScale(double s)
{
    if (!(s > PlotView::kMinScale)) // also catches NaN
        return PlotView::kMinScale;
    return std::min(s, PlotView::kMaxScale);
}

// Far enough outside any window, with room for a pen's width before int overflow.
int ToPixel(double v)
{
    constexpr double kLimit = 1 << 30;
    // std::clamp would pass NaN through, and converting NaN or an out-of-range double to int is
    // undefined.
    if (std::isnan(v))
        return 0;
    return static_cast<int>(std::clamp(v, -kLimit, kLimit));
}

} // namespace

int PlotView::XToPixel(double x) const
{
    return ToPixel(m_sx * (x - m_x0));
}

int PlotView::YToPixel(double y) const
{
    return ToPixel(m_sy * (m_y0 - y));
}

void PlotView::Fit(double xmin, double xmax, double ymin, double ymax, int width, int height)
{
    m_desXMin = xmin;
    m_desXMax = xmax;
    m_desYMin = ymin;
    m_desYMax = ymax;
    m_width = width;
    m_height = height;
    m_sx = xmax - xmin == 0 ? 1 : ClampScale(PlotWidth() / (xmax - xmin));
    m_sy = ymax - ymin == 0 ? 1 : ClampScale(PlotHeight() / (ymax - ymin));
    // The smaller scale is the one at which both ranges still fit.
    if (m_lockAspect)
        m_sx = m_sy = std::min(m_sx, m_sy);
    // Puts the middle of the range in the middle of the plot area: 0 to 10 on 200 pixels without
    // margins gives scale 20 and origin 5 - 100 / 20 = 0.
    m_x0 = (xmin + xmax) / 2 - (PlotWidth() / 2 + m_margins.left) / m_sx;
    m_y0 = (ymin + ymax) / 2 + (PlotHeight() / 2 + m_margins.top) / m_sy;
}

void PlotView::Zoom(int px, int py, double factor)
{
    // The data point under the pixel must be read before the scales change; the origin is then
    // solved so that it maps back to the same pixel.
    const double vx = PixelToX(px);
    const double vy = PixelToY(py);
    // Both axes stop at the same limit so the aspect ratio stays.
    const double f =
        std::clamp(factor, std::max(kMinScale / m_sx, kMinScale / m_sy), std::min(kMaxScale / m_sx, kMaxScale / m_sy));
    m_sx = ClampScale(m_sx * f);
    m_sy = ClampScale(m_sy * f);
    m_x0 = vx - px / m_sx;
    m_y0 = vy + py / m_sy;
    m_desXMin = m_x0;
    m_desXMax = m_x0 + PlotWidth() / m_sx;
    m_desYMax = m_y0;
    m_desYMin = m_y0 - PlotHeight() / m_sy;
}

void PlotView::ZoomToRect(int px0, int py0, int px1, int py1)
{
    // All corners are converted first because Fit replaces the scale and origin they depend on.
    // Sorting them lets the rectangle be dragged in any direction.
    const double xa = PixelToX(px0), xb = PixelToX(px1);
    const double ya = PixelToY(py0), yb = PixelToY(py1);
    Fit(std::min(xa, xb), std::max(xa, xb), std::min(ya, yb), std::max(ya, yb), m_width, m_height);
}

PlotView::ScrollBar PlotView::HorizontalBar(const Box& data, int cx) const
{
    const double lm = m_margins.left / m_sx;
    const double max = std::max(m_desXMax, data.maxX);
    // Including the visible left edge keeps the bar position from going negative when the view
    // lies left of the data. VerticalBar does the same with the top edge, as its position counts
    // downward from the maximum.
    const double min = std::min({m_desXMin, data.minX, m_x0 + lm});
    return {ToPixel(m_sx * (m_x0 + lm - min)), cx - m_margins.right - m_margins.left, ToPixel(m_sx * (max - min))};
}

PlotView::ScrollBar PlotView::VerticalBar(const Box& data, int cy) const
{
    const double tm = m_margins.top / m_sy;
    const double max = std::max({m_desYMax, data.maxY, m_y0 - tm});
    const double min = std::min(m_desYMin, data.minY);
    return {ToPixel(m_sy * (max - (m_y0 - tm))), cy - m_margins.top - m_margins.bottom, ToPixel(m_sy * (max - min))};
}

void PlotView::ScrollTo(int position, bool vertical, const Box& data)
{
    if (vertical)
        m_y0 = std::max(m_desYMax, data.maxY) - position / m_sy + m_margins.top / m_sy;
    else
        m_x0 = std::min(m_desXMin, data.minX) + position / m_sx - m_margins.left / m_sx;
}

void PlotView::PanBy(double dxPixels, double dyPixels)
{
    const double dx = dxPixels / m_sx;
    const double dy = dyPixels / m_sy;
    // The desired range moves along, so a later Refit keeps the panned place. A positive dy moves
    // the view toward larger y.
    m_x0 += dx;
    m_desXMin += dx;
    m_desXMax += dx;
    m_y0 += dy;
    m_desYMin += dy;
    m_desYMax += dy;
}
