/*
 * Paints a bitmap made from its own copy of the preview image and hands mouse positions to a
 * BitmapPick, which holds the pick state. The outline in OnPaint and the colour and rectangle
 * queries read that state. A left release is recorded first, then a repaint is requested, and the
 * release handler runs last, so it can query the finished pick.
 */
#include "import/gui/BitmapWindows.h"

#include <wx/dcclient.h>

BitmapWindows::BitmapWindows(wxWindow* parent, wxWindowID id, const wxPoint&, const wxSize&, long, const wxString&)
    : wxScrolledWindow(parent, id, wxDefaultPosition, wxDefaultSize, wxHSCROLL | wxVSCROLL, wxASCII_STR(wxPanelNameStr))
{
    SetBackgroundColour(wxColour(0, 80, 60));
    ClearBackground();
    Bind(wxEVT_PAINT, &BitmapWindows::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &BitmapWindows::OnLeftDown, this);
    Bind(wxEVT_MOTION, &BitmapWindows::OnMouseMove, this);
    Bind(wxEVT_LEFT_UP, &BitmapWindows::OnLeftUp, this);
    Bind(wxEVT_RIGHT_UP, &BitmapWindows::OnRightUp, this);
}

void BitmapWindows::SetImage(const wxImage& image)
{
    // Plain wxImage copies share their pixels, so Copy gives the window its own. An invalid image
    // leaves an empty bitmap, which OnPaint skips; repainting is left to the caller.
    m_shown = image.Copy();
    m_bitmap = m_shown.IsOk() ? wxBitmap(m_shown) : wxBitmap();
}

void BitmapWindows::GetClickColour(unsigned char& red, unsigned char& green, unsigned char& blue) const
{
    red = green = blue = 0;
    const BitmapPick::Point p = m_pick.Click();
    // Valid pixels run from 0 to size - 1: in a picture 200 wide, x = 199 is read and x = 200
    // stays black.
    if (!m_shown.IsOk() || p.x < 0 || p.y < 0 || p.x >= m_shown.GetWidth() || p.y >= m_shown.GetHeight())
        return;
    red = m_shown.GetRed(p.x, p.y);
    green = m_shown.GetGreen(p.x, p.y);
    blue = m_shown.GetBlue(p.x, p.y);
}

void BitmapWindows::GetSelection(int& x0, int& y0, int& x1, int& y1, double scale) const
{
    BitmapPick::Point a, b;
    m_pick.Selection(scale, a, b);
    x0 = a.x;
    y0 = a.y;
    x1 = b.x;
    y1 = b.y;
}

void BitmapWindows::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    if (m_bitmap.IsOk())
        dc.DrawBitmap(m_bitmap, 0, 0, true);
    if (!m_pick.ShowsOutline())
        return;
    const BitmapPick::Point a = m_pick.First(), b = m_pick.Second();
    dc.DrawLine(a.x, a.y, b.x, a.y);
    dc.DrawLine(a.x, a.y, a.x, b.y);
    dc.DrawLine(a.x, b.y, b.x, b.y);
    dc.DrawLine(b.x, a.y, b.x, b.y);
}

void BitmapWindows::OnLeftDown(wxMouseEvent& event)
{
    m_pick.LeftDown(event.GetX(), event.GetY());
    event.Skip();
}

void BitmapWindows::OnMouseMove(wxMouseEvent& event)
{
    if (m_pick.Move(event.GetX(), event.GetY()))
        Refresh(true);
}

void BitmapWindows::OnLeftUp(wxMouseEvent& event)
{
    m_pick.LeftUp(event.GetX(), event.GetY());
    Refresh(false);
    if (m_onRelease)
        m_onRelease();
}

void BitmapWindows::OnRightUp(wxMouseEvent&)
{
    Refresh(false);
}
