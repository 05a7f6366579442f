/*
 * Draws the draggable box and keeps two positions for it: the current one and the reference a drag
 * is measured from. MoveBy changes the first, and StoreReference copies it to the second.
 */
#include "widgets/gui/mpInfoLayer.h"

#include "widgets/gui/mpWindow.h"

mpInfoLayer::mpInfoLayer() : mpInfoLayer(wxRect(0, 0, 1, 1))
{}

mpInfoLayer::mpInfoLayer(const wxRect& rect, const wxBrush& brush)
    : m_box(rect), m_reference(rect.GetPosition()), m_brush(brush)
{
    m_kind = KindInfo;
}

void mpInfoLayer::UpdateInfo(mpWindow&, wxEvent&)
{}

void mpInfoLayer::MoveBy(const wxPoint& delta)
{
    // Added to the reference, not the current corner, because delta is the whole travel and would
    // otherwise be counted again on each move.
    m_box.SetPosition(m_reference + delta);
}

void mpInfoLayer::Plot(wxDC& dc, mpWindow& window)
{
    if (!m_visible)
        return;
    // A size of 0 becomes 1, as it is the divisor at the next resize.
    const int w = window.View().GetScreenWidth() == 0 ? 1 : window.View().GetScreenWidth();
    const int h = window.View().GetScreenHeight() == 0 ? 1 : window.View().GetScreenHeight();
    if (w != m_winX || h != m_winY) {
        // A stored 1 means no real size is known yet, so the corner stays. Otherwise x = 100 at
        // width 400 becomes 200 at width 800; the product is 64-bit so that it cannot overflow.
        if (m_winX != 1)
            m_box.x = static_cast<int>(static_cast<long long>(m_box.x) * w / m_winX);
        if (m_winY != 1)
            m_box.y = static_cast<int>(static_cast<long long>(m_box.y) * h / m_winY);
        // Whichever way the box moved, the next drag starts from here.
        StoreReference();
        m_winX = w;
        m_winY = h;
    }
    dc.SetPen(m_pen);
    dc.SetBrush(m_brush);
    dc.DrawRectangle(m_box);
}
