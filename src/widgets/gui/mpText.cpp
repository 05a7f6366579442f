#include "widgets/gui/mpText.h"

#include "widgets/gui/mpWindow.h"

mpText::mpText(const wxString& name, int xPercent, int yPercent)
    : m_x(xPercent >= 0 && xPercent <= 100 ? xPercent : 5), m_y(yPercent >= 0 && yPercent <= 100 ? yPercent : 50)
{
    SetName(name);
    m_kind = KindInfo;
}

void mpText::Plot(wxDC& dc, mpWindow& window)
{
    if (!m_visible)
        return;
    dc.SetPen(m_pen);
    dc.SetFont(m_font);
    // The margins narrow the span but are not added as an offset.
    const PlotView& v = window.View();
    const int x = m_x * v.PlotWidth() / 100;
    const int y = m_y * v.PlotHeight() / 100;
    dc.DrawText(m_name, x, y);
}
