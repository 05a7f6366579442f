/*
 * Draws the segments of enabled layers fitted to a panel and keeps the pan, zoom and selection
 * that shape the picture. Press starts a drag, Move turns mouse steps into pan or zoom, and
 * Release ends it; their results tell the caller when to call Draw. Draw works out the fitting
 * scale afresh each time and adds the pan to the coordinates, while the zoom goes to the sink as
 * its user scale.
 */
#include "import/ProfileView.h"

#include "import/ProfileSink.h"
#include "postprocessor/PostProcessor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

// Truncated toward zero; values beyond int are held at its ends.
int Whole(double v)
{
    // The comparison is negated so that NaN, which fails every comparison, enters this branch as
    // well and becomes 0.
    if (!(std::fabs(v) < 2e9))
        return std::isnan(v) ? 0 : (v > 0 ? 2000000000 : -2000000000);
    return static_cast<int>(v);
}

} // namespace

bool ProfileView::Reset()
{
    m_panX = m_panY = 0;
    m_zoom = 1;
    return m_drawn;
}

void ProfileView::Press(Button button, int x, int y)
{
    m_lastX = x;
    m_lastY = y;
    // Both flags are set from the new button, so a second press replaces the drag in progress and
    // the two never run together.
    m_panning = button == Button::Left;
    m_zooming = button == Button::Right;
}

bool ProfileView::Move(int x, int y)
{
    if (m_panning) {
        m_panX += x - m_lastX;
        m_panY += y - m_lastY;
        m_lastX = x;
        m_lastY = y;
        return !m_redrawOnRelease;
    }
    if (!m_zooming)
        return false;
    const int d = y - m_lastY;
    if (d == 0)
        return false;
    // A long step up would make the factor zero or negative.
    const double step = d > 0 ? 1 + d / 100.0 : std::max(1 - std::abs(d) / 100.0, MinZoomStep);
    // 50 pixels down multiply the zoom by 1.5 and 50 up by 0.5; from 90 up the factor stays at
    // 0.1.
    m_zoom = std::clamp(m_zoom * step, MinZoom, MaxZoom);
    m_lastY = y;
    return !m_redrawOnRelease;
}

bool ProfileView::Release()
{
    const bool dragged = m_panning || m_zooming;
    m_panning = m_zooming = false;
    // When Move has already asked for redraws during the drag, the release needs none.
    return dragged && m_redrawOnRelease;
}

void ProfileView::Draw(const PostProcessor& pp, int width, int height, ProfileSink& sink)
{
    m_drawn = true;
    if (pp.m_layers.empty())
        return;
    sink.Clear();
    const double w = pp.m_extents.size.x, h = pp.m_extents.size.y;
    // A zero extent in one direction fits by the other alone; in both there
    // is no scale to fit with.
    const double sx = w > 0 ? (width - 1) / w : std::numeric_limits<double>::infinity();
    const double sy = h > 0 ? (height - 1) / h : std::numeric_limits<double>::infinity();
    // The smaller scale lets both directions fit. A drawing of 100 x 50 in a panel of 201 x 201
    // gives 2 and 4, so 2 is used and x = 100 lands on 200, the last pixel.
    const double s = sy > sx ? sx : sy;
    if (!std::isfinite(s) || s <= 0)
        return;
    sink.SetUserScale(m_zoom);
    // The pan is divided by s because X and Y multiply by s again, which leaves it unscaled by the
    // fit.
    const double ox = m_panX / s - pp.m_extents.min.x, oy = m_panY / s - pp.m_extents.min.y;
    const auto X = [&](double x) { return Whole((x + ox) * s); };
    const auto Y = [&](double y) { return Whole((y + oy) * s); };
    for (std::size_t l = 0; l < pp.m_layers.size(); ++l) {
        const auto& layer = pp.m_layers[l];
        if (!layer.m_params.m_enabled)
            continue;
        for (std::size_t g = 0; g < layer.m_segments.size(); ++g) {
            const auto& segment = layer.m_segments[g];
            // Equal flags mean the wrong kind: with m_showDisabled clear, disabled segments are
            // skipped, and with it set, enabled ones.
            if (segment.m_elements.empty() || segment.m_enabled == m_showDisabled)
                continue;
            const bool selected = l == m_selLayer && g == m_selSegment;
            const unsigned char level = selected ? 255 : 128;
            if (m_showDisabled)
                sink.SetPen(level, 0, 0);
            else
                sink.SetPen(0, level, 0);
            for (const auto& e : segment.m_elements) {
                switch (e.m_kind) {
                case PostProcessor::ELEM_LINE:
                case PostProcessor::ELEM_POLYLINE:
                    sink.Line(X(e.m_start.x), Y(e.m_start.y), X(e.m_end.x), Y(e.m_end.y));
                    break;
                case PostProcessor::ELEM_ARC: {
                    // y grows downwards, so a clockwise arc runs counter-clockwise on screen.
                    const auto& a = e.m_clockwise ? e.m_start : e.m_end;
                    const auto& b = e.m_clockwise ? e.m_end : e.m_start;
                    sink.Arc(X(a.x), Y(a.y), X(b.x), Y(b.y), X(e.m_centre.x), Y(e.m_centre.y));
                    break;
                }
                case PostProcessor::ELEM_CIRCLE:
                    sink.Circle(X(e.m_centre.x), Y(e.m_centre.y), Whole(e.m_radius * s));
                    break;
                default:
                    break;
                }
            }
        }
    }
}
