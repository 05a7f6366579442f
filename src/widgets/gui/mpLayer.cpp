/*
 * Holds the drawing helpers that the plot layers share: the allowed rectangle, dots, polylines and
 * dotted grid lines. They work with the layer's own pen, and DrawDots and DrawPolyline take pixel
 * positions the layer has already computed.
 */
#include "widgets/gui/mpLayer.h"

#include "widgets/gui/mpWindow.h"

#include <wx/graphics.h>

mpLayer::mpLayer() : m_font(*wxNORMAL_FONT), m_pen(*wxBLACK_PEN)
{}

mpLayer::Bounds mpLayer::DrawBounds(const mpWindow& window) const
{
    const PlotView& v = window.View();
    if (m_drawOutsideMargins)
        return {0, 0, v.GetScreenWidth(), v.GetScreenHeight()};
    const PlotView::Margins& m = v.GetMargins();
    // A 400 by 300 window with margins of 50 gives left 50, top 50, right 350 and bottom 250.
    return {m.left, m.top, v.GetScreenWidth() - m.right, v.GetScreenHeight() - m.bottom};
}

void mpLayer::DrawDot(wxDC& dc, int x, int y) const
{
    if (m_pen.GetWidth() <= 1)
        dc.DrawPoint(x, y);
    else
        dc.DrawLine(x, y, x, y);
}

void mpLayer::DrawDots(wxDC& dc, const std::vector<wxPoint>& dots) const
{
    wxGraphicsContext* gc = dc.GetGraphicsContext();
    // Without a graphics context there is no path to gather the dots in, so they are drawn singly.
    if (gc == nullptr) {
        for (const wxPoint& p : dots)
            DrawDot(dc, p.x, p.y);
        return;
    }
    wxGraphicsPath path = gc->CreatePath();
    if (m_pen.GetWidth() <= 1) {
        // A thin pen's point is one whole pixel.
        for (const wxPoint& p : dots)
            path.AddRectangle(p.x, p.y, 1, 1);
        const wxAntialiasMode mode = gc->GetAntialiasMode();
        // Smoothing would spread a one-pixel square over its neighbours, so it is off for this
        // fill.
        gc->SetAntialiasMode(wxANTIALIAS_NONE);
        gc->SetBrush(wxBrush(m_pen.GetColour()));
        gc->FillPath(path);
        // The context belongs to the DC, so brush and smoothing are put back for whatever is drawn
        // next.
        gc->SetBrush(dc.GetBrush());
        gc->SetAntialiasMode(mode);
        return;
    }
    // A wide pen's dot is a zero-length line with its round cap.
    for (const wxPoint& p : dots) {
        path.MoveToPoint(p.x, p.y);
        path.AddLineToPoint(p.x, p.y);
    }
    gc->SetPen(m_pen);
    gc->StrokePath(path);
}

void mpLayer::DrawPolyline(wxDC& dc, const std::vector<wxPoint>& points)
{
    // A line needs two points; callers rely on this check when they pass an empty or one-point
    // list.
    if (points.size() >= 2)
        dc.DrawLines(static_cast<int>(points.size()), points.data());
}

void mpLayer::MakeAxis(const wxString& name)
{
    SetName(name);
    SetFont(*wxSMALL_FONT);
    SetPen(*wxGREY_PEN);
    m_kind = KindAxis;
}

void mpLayer::DrawDottedLine(wxDC& dc, int x1, int y1, int x2, int y2)
{
    // Changing the style gives m_pen its own data, so the stock grey pen it may come from stays as
    // it is.
    m_pen.SetStyle(wxPENSTYLE_DOT);
    dc.SetPen(m_pen);
    dc.DrawLine(x1, y1, x2, y2);
    m_pen.SetStyle(wxPENSTYLE_SOLID);
    // The DC holds the pen as it was when set, so the solid one must be set again or later lines
    // would come out dotted.
    dc.SetPen(m_pen);
}
