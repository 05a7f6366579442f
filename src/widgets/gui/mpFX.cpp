/*
 * Samples GetY at every pixel column of the drawing bounds, draws the collected pixels as dots and
 * then writes the name at the height the curve has there.
 */
#include "widgets/gui/mpFX.h"

#include "widgets/gui/mpWindow.h"

mpFX::mpFX(const wxString& name, int alignment) : m_alignment(alignment)
{
    SetName(name);
    m_kind = KindPlot;
}

void mpFX::Plot(wxDC& dc, mpWindow& window)
{
    if (!m_visible)
        return;
    const PlotView& v = window.View();
    const Bounds b = DrawBounds(window);
    dc.SetPen(m_pen);
    m_points.clear();
    for (int i = b.left; i < b.right; ++i) {
        const int row = v.YToPixel(GetY(v.PixelToX(i)));
        // When drawing outside the margins, rows beyond the window are kept too.
        if (m_drawOutsideMargins || (row >= b.top && row <= b.bottom))
            m_points.emplace_back(i, row);
    }
    DrawDots(dc, m_points);
    if (m_name.empty() || !m_showName)
        return;
    dc.SetFont(m_font);
    const wxSize t = dc.GetTextExtent(m_name);
    const PlotView::Margins& m = v.GetMargins();
    int x = m.left + 8;
    // With width 400, both side margins 50 and a name 60 wide, x is 282 for right, 170 for centred
    // and 58 for left.
    if ((m_alignment & 3) == 0)
        x = v.GetScreenWidth() - t.x - m.right - 8;
    else if ((m_alignment & 3) == 1)
        x = (v.GetScreenWidth() - m.right - m.left - t.x) / 2 + m.left;
    dc.DrawText(m_name, x, v.YToPixel(GetY(v.PixelToX(x))));
}
