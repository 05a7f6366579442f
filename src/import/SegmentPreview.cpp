/*
 * Draws the segments of the enabled layers into a pane and turns mouse drags into a pan and a zoom
 * for the next drawing. Render works out scale and offset afresh from the extents each time, so
 * only pan, zoom and the drag state last between calls. MouseDown chooses the kind of drag,
 * MouseMoved applies it, and MouseReleased ends it. With m_noLiveRefresh set, the request to
 * redraw moves from MouseMoved to MouseReleased.
 */
#include "import/SegmentPreview.h"

#include "import/PreviewSink.h"
#include "postprocessor/PostProcessor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Truncated toward zero; far-off points are held at the edge of int.
int Device(double v)
{
    // Written as a negated comparison so that NaN ends here too; casting NaN or a value beyond int
    // would be undefined behaviour.
    if (!(v > -2e9))
        return -2000000000;
    if (v > 2e9)
        return 2000000000;
    return static_cast<int>(v);
}

} // namespace

// One pixel is taken off each side so that the far edge lands on the last pixel. A 101 x 101 pane
// with a 50 x 200 drawing gives 2 and 0.5, and the smaller one, 0.5, lets both sides fit.
double SegmentPreview::Scale(int w, int h, double width, double height)
{
    const double sx = width > 0 ? (w - 1) / width : 0;
    const double sy = height > 0 ? (h - 1) / height : 0;
    double s = 0;
    if (width > 0 && height > 0)
        s = std::min(sx, sy);
    else
        s = width > 0 ? sx : sy; // a line along one axis scales by that axis alone
    // A pane of one pixel or less gives zero or a negative scale; 1 keeps Render's division by the
    // scale valid.
    return std::isfinite(s) && s > 0 ? s : 1.0;
}

void SegmentPreview::ResetPanZoom()
{
    m_panX = m_panY = 0;
    m_zoom = 1.0;
}

void SegmentPreview::Render(const PostProcessor& processor, int selLayer, int selSegment, int w, int h,
                            PreviewSink& sink)
{
    m_rendered = true;
    if (processor.IsEmpty())
        return;
    sink.Clear();
    const auto& e = processor.m_extents;
    // Extents whose minimum lies above the maximum hold no drawing size; origin 0 and scale 1 are
    // used then.
    const bool known = e.min.x <= e.max.x && e.min.y <= e.max.y;
    const double minX = known ? e.min.x : 0, minY = known ? e.min.y : 0;
    const double s = Scale(w, h, known ? e.size.x : 0, known ? e.size.y : 0);
    sink.SetUserScale(m_zoom);
    // The pan is kept in pixels and divided by the scale here because X and Y multiply by it
    // again. With scale 2, pan 30 and minimum 10, x = 15 becomes (15 + 15 - 10) * 2 = 40, which is
    // its place 10 plus the pan 30.
    const double offX = m_panX / s - minX, offY = m_panY / s - minY;
    const auto X = [&](double x) { return Device((x + offX) * s); };
    const auto Y = [&](double y) { return Device((y + offY) * s); };
    for (std::size_t l = 0; l < processor.m_layers.size(); ++l) {
        const PostProcessor::tLayer& layer = processor.m_layers[l];
        if (!layer.m_params.m_enabled)
            continue;
        for (std::size_t i = 0; i < layer.m_segments.size(); ++i) {
            const PostProcessor::tSegment& seg = layer.m_segments[i];
            // The equality serves both views: the normal one skips segments that are off, the
            // deleted one skips those that are on.
            if (seg.m_elements.empty() || seg.m_enabled == m_viewDeleted)
                continue;
            const bool selected = static_cast<int>(l) == selLayer && static_cast<int>(i) == selSegment;
            const uint8_t level = selected ? 255 : 128;
            if (m_viewDeleted)
                sink.SetPen(level, 0, 0);
            else
                sink.SetPen(0, level, 0);
            for (const PostProcessor::tElement& el : seg.m_elements) {
                switch (el.m_kind) {
                case PostProcessor::ELEM_LINE:
                case PostProcessor::ELEM_POLYLINE:
                    sink.Line(X(el.m_start.x), Y(el.m_start.y), X(el.m_end.x), Y(el.m_end.y));
                    break;
                case PostProcessor::ELEM_ARC:
                case PostProcessor::ELEM_POLYARC:
                    // The picture is mirrored top to bottom: a clockwise arc of
                    // the drawing runs counter-clockwise on the screen.
                    if (el.m_clockwise)
                        sink.Arc(X(el.m_start.x), Y(el.m_start.y), X(el.m_end.x), Y(el.m_end.y), X(el.m_centre.x),
                                 Y(el.m_centre.y));
                    else
                        sink.Arc(X(el.m_end.x), Y(el.m_end.y), X(el.m_start.x), Y(el.m_start.y), X(el.m_centre.x),
                                 Y(el.m_centre.y));
                    break;
                case PostProcessor::ELEM_CIRCLE:
                    sink.Circle(X(el.m_centre.x), Y(el.m_centre.y), Device(el.m_radius * s));
                    break;
                default:
                    break;
                }
            }
        }
    }
}

void SegmentPreview::MouseDown(bool left, int x, int y)
{
    m_lastX = x;
    m_lastY = y;
    m_panning = left;
    m_zooming = !left;
}

bool SegmentPreview::MouseMoved(int x, int y)
{
    if (m_panning) {
        // Only the way since the last event is added, so m_lastX and m_lastY must move along or
        // the same distance would count again.
        m_panX += x - m_lastX;
        m_panY += y - m_lastY;
        m_lastX = x;
        m_lastY = y;
        return !m_noLiveRefresh;
    }
    if (!m_zooming)
        return false;
    const int d = y - m_lastY;
    if (d == 0)
        return false;
    const double step = std::abs(d) / 100.0;
    // Dragging 50 pixels down in one step multiplies the zoom by 1.5, 50 up by 0.5. A jump of 150
    // up gives the factor -0.5, which the lower bound turns into MinZoom.
    m_zoom = std::clamp(m_zoom * (d > 0 ? 1 + step : 1 - step), MinZoom, MaxZoom);
    m_lastY = y;
    return !m_noLiveRefresh;
}

// Asks for a drawing only if a drag has just ended and its moves did not ask for one themselves.
bool SegmentPreview::MouseReleased()
{
    const bool dragged = m_panning || m_zooming;
    m_panning = m_zooming = false;
    return dragged && m_noLiveRefresh;
}
