#include "widgets/gui/mpLayer.h"

#include "widgets/gui/mpWindow.h"

mpLayer::mpLayer() : m_font(*wxNORMAL_FONT), m_pen(*wxBLACK_PEN)
{}

mpLayer::Bounds mpLayer::DrawBounds(const mpWindow& window) const
{
    const PlotView& v = window.View();
    if (m_drawOutsideMargins)
        return {0, 0, v.GetScreenWidth(), v.GetScreenHeight()};
    const PlotView::Margins& m = v.GetMargins();
    return {m.left, m.top, v.GetScreenWidth() - m.right, v.GetScreenHeight() - m.bottom};
}

void mpLayer::DrawDot(wxDC& dc, int x, int y) const
{
    if (m_pen.GetWidth() <= 1)
        dc.DrawPoint(x, y);
    else
        dc.DrawLine(x, y, x, y);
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
    m_pen.SetStyle(wxPENSTYLE_DOT);
    dc.SetPen(m_pen);
    dc.DrawLine(x1, y1, x2, y2);
    m_pen.SetStyle(wxPENSTYLE_SOLID);
    dc.SetPen(m_pen);
}
