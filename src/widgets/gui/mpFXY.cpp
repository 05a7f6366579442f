/*
 * Pulls points from a subclass through Rewind and GetNextXY, turns them into pixels and draws them
 * as dots or clipped lines. Meanwhile ExtendLabelBox grows a pixel box, and the name is placed at
 * one of its corners. Plot runs through the sequence twice from the start, so Rewind must make the
 * same points available again.
 */
#include "widgets/gui/mpFXY.h"

#include "widgets/PlotLineClipper.h"
#include "widgets/gui/mpWindow.h"

#include <algorithm>

mpFXY::mpFXY(const wxString& name, int labelCorner) : m_labelCorner(labelCorner)
{
    SetName(name);
    m_kind = KindPlot;
}

void mpFXY::ExtendLabelBox(int x, int y)
{
    m_maxDrawX = std::max(m_maxDrawX, x);
    m_minDrawX = std::min(m_minDrawX, x);
    m_maxDrawY = std::max(m_maxDrawY, y);
    m_minDrawY = std::min(m_minDrawY, y);
}

void mpFXY::Plot(wxDC& dc, mpWindow& window)
{
    if (!m_visible)
        return;
    const PlotView& v = window.View();
    const Bounds b = DrawBounds(window);
    dc.SetPen(m_pen);
    double x = 0, y = 0;
    Rewind();
    if (!GetNextXY(x, y))
        return; // nothing drawn, so no label either
    // The first point seeds the box; the 0 defaults or the last paint's values would otherwise
    // stretch it.
    m_maxDrawX = m_minDrawX = v.XToPixel(x);
    m_maxDrawY = m_minDrawY = v.YToPixel(y);
    // The look at the first point used it up; without this second rewind it would be missing from
    // the drawing.
    Rewind();
    m_points.clear();
    if (!m_continuous) {
        while (GetNextXY(x, y)) {
            const int px = v.XToPixel(x), py = v.YToPixel(y);
            if (m_drawOutsideMargins || (px >= b.left && px <= b.right && py >= b.top && py <= b.bottom)) {
                m_points.emplace_back(px, py);
                ExtendLabelBox(px, py);
            }
        }
        DrawDots(dc, m_points);
    } else {
        // Segments that join up are drawn as one line.
        PlotLineClipper clipper(b.left, b.top, b.right, b.bottom);
        while (GetNextXY(x, y)) {
            const auto segment = clipper.Next({v.XToPixel(x), v.YToPixel(y)});
            if (!segment)
                continue;
            const wxPoint a(segment->a.x, segment->a.y), end(segment->b.x, segment->b.y);
            // After a line ending at (10,10), a segment from (10,10) extends it, while one from
            // (30,5) draws the old line and starts a new one.
            if (m_points.empty() || m_points.back() != a) {
                DrawPolyline(dc, m_points);
                m_points.assign(1, a);
            }
            m_points.push_back(end);
            ExtendLabelBox(end.x, end.y);
        }
        DrawPolyline(dc, m_points);
    }
    if (m_name.empty() || !m_showName)
        return;
    dc.SetFont(m_font);
    const wxSize t = dc.GetTextExtent(m_name);
    const int corner = m_labelCorner & 3;
    // For a box from 100 to 300 and a name 50 wide, the left corners give 108 and the right ones
    // 242.
    const int tx = (corner == 1 || corner == 2) ? m_minDrawX + 8 : m_maxDrawX - t.x - 8;
    const int ty = corner < 2 ? m_maxDrawY + 8 : m_minDrawY - t.y - 8;
    dc.DrawText(m_name, tx, ty);
}
