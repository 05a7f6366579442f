/*
 * Draws a horizontal load bar by itself. SetValue and SetForegroundColour ask for a repaint only
 * when something really changed, and OnPaint draws the whole client area from the stored value.
 */
#include "coordinates/gui/LoadBar.h"

#include <wx/dcbuffer.h>
#include <wx/settings.h>

#include <algorithm>

// A range below 1 becomes 1, because OnPaint divides by it.
LoadBar::LoadBar(wxWindow* parent, int range, const wxSize& size)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, size, wxBORDER_NONE), m_range(std::max(range, 1))
{
    // As wide as the toolkit's own bar when the caller leaves it open.
    SetMinSize(wxSize(size.x > 0 ? size.x : FromDIP(100), size.y));
    // wxAutoBufferedPaintDC requires this background style.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW));
    Bind(wxEVT_PAINT, &LoadBar::OnPaint, this);
}

void LoadBar::SetValue(int value)
{
    value = std::clamp(value, 0, m_range);
    if (value == m_value)
        return;
    m_value = value;
    Refresh(false);
}

bool LoadBar::SetForegroundColour(const wxColour& colour)
{
    const bool changed = wxWindow::SetForegroundColour(colour);
    if (changed)
        Refresh(false);
    return changed;
}

void LoadBar::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    const wxSize size = GetClientSize();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(GetBackgroundColour()));
    dc.DrawRectangle(0, 0, size.x, size.y);
    // Multiplied in 64 bits before dividing: 200 pixels at 30 of 120 fill 50.
    const int filled = static_cast<int>(static_cast<long long>(size.x) * m_value / m_range);
    if (filled > 0) {
        dc.SetBrush(wxBrush(GetForegroundColour()));
        dc.DrawRectangle(0, 0, filled, size.y);
    }
}
