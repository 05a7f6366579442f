/*
 * Holds one bitmap and a stretch flag; the setters only store and ask for a repaint, and the paint
 * handler reads both when it runs.
 */
#include "widgets/gui/wxImagePanel.h"

#include <wx/dcclient.h>

wxImagePanel::wxImagePanel(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                           const wxString& name)
    : wxPanel(parent, id, pos, size, style, name)
{
    Bind(wxEVT_PAINT, &wxImagePanel::OnPaint, this);
}

void wxImagePanel::SetBitmap(const wxBitmap& bitmap)
{
    m_bitmap = bitmap;
    Refresh(true);
}

void wxImagePanel::SetStretch(bool stretch)
{
    m_stretch = stretch;
    Refresh(true);
}

void wxImagePanel::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    dc.Clear();
    if (!m_bitmap.IsOk())
        return;
    if (m_stretch) {
        const wxSize client = GetClientSize();
        const int bw = m_bitmap.GetWidth();
        const int bh = m_bitmap.GetHeight();
        // Each axis has its own factor: a 100 x 50 bitmap in a 200 x 200 panel is scaled by 2 and
        // 4. The test keeps zero out of the divisors.
        if (bw > 0 && bh > 0)
            dc.SetUserScale(double(client.x) / bw, double(client.y) / bh);
    }
    dc.DrawBitmap(m_bitmap, 0, 0, false);
    dc.SetUserScale(1, 1);
}
