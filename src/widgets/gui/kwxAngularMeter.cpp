/*
 * Draws a dial with coloured sectors, labelled ticks, a needle and, if wanted, the value as a
 * number. Sectors and ticks are kept in a background bitmap that stays selected in m_backgroundDC;
 * the setters mark it dirty and the next paint redraws it. OnPaint copies it into a frame bitmap,
 * adds needle and number, and copies the result to the window. Angles are degrees clockwise from
 * the left, so 90 is the top.
 */
#include "widgets/gui/kwxAngularMeter.h"

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>

#include <cmath>
#include <numbers>
#include <vector>

kwxAngularMeter::kwxAngularMeter(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxWindow(parent, id, pos, size, 0, wxASCII_STR(wxPanelNameStr))
{
    SetBackgroundColour(parent->GetBackgroundColour());
    // Our own paint covers every pixel.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_sectorColours.fill(*wxWHITE);
    m_font = *wxSWISS_FONT;
    m_needleColour = *wxRED;
    m_innerColour = GetBackgroundColour();
    m_backgroundBitmap = std::make_unique<wxBitmap>(size.GetWidth(), size.GetHeight());
    RedrawBackground();
    Bind(wxEVT_PAINT, &kwxAngularMeter::OnPaint, this);
}

kwxAngularMeter::~kwxAngularMeter()
{
    // A bitmap must not be destroyed while it is selected into a DC, so it is released before the
    // members go.
    m_backgroundDC.SelectObject(wxNullBitmap);
}

void kwxAngularMeter::SetValue(int value)
{
    // The needle's angle is stored here and not renewed by SetRange or SetAngle, so set those
    // before the value.
    m_needleAngle = Geometry().NeedlePosition(value);
    m_value = value;
    m_backgroundDirty = true;
    Refresh();
}

void kwxAngularMeter::SetRange(int min, int max)
{
    m_rangeMin = min;
    m_rangeMax = max;
    // Only marks the background, as the angle, tick and colour setters do; unlike SetValue it asks
    // for no repaint, so the change shows with the next one.
    m_backgroundDirty = true;
}

void kwxAngularMeter::SetAngle(int start, int end)
{
    m_angleStart = start;
    m_angleEnd = end;
    m_backgroundDirty = true;
}

void kwxAngularMeter::SetNumTick(int count)
{
    m_tickCount = count;
    m_backgroundDirty = true;
}

void kwxAngularMeter::SetSectorColour(int index, const wxColour& colour)
{
    // An index outside the colour table is ignored.
    if (index < 0 || index >= static_cast<int>(m_sectorColours.size()))
        return;
    m_sectorColours[static_cast<size_t>(index)] = colour;
    m_backgroundDirty = true;
}

void kwxAngularMeter::RedrawBackground()
{
    m_backgroundDC.SelectObject(*m_backgroundBitmap);
    m_backgroundDC.SetBackground(wxBrush(GetBackgroundColour(), wxBRUSHSTYLE_SOLID));
    m_backgroundDC.Clear();
    // Sectors go first, since they would cover the ticks and labels.
    DrawSectors(m_backgroundDC);
    if (m_tickCount > 0)
        DrawTicks(m_backgroundDC);
}

void kwxAngularMeter::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    const wxSize size = GetClientSize();
    if (m_backgroundDirty) {
        RedrawBackground();
        m_backgroundDirty = false;
    }
    // A bitmap needs at least one pixel each way, while a collapsed window can have a client size
    // of 0.
    wxBitmap frame(size.GetWidth() > 0 ? size.GetWidth() : 1, size.GetHeight() > 0 ? size.GetHeight() : 1);
    // The frame is put together off-screen and copied in one go, so the dial does not flicker as
    // the needle moves.
    wxMemoryDC temp(frame);
    temp.Blit(0, 0, size.GetWidth(), size.GetHeight(), &m_backgroundDC, 0, 0, wxCOPY, false);
    DrawNeedle(temp);
    if (m_showValue) {
        temp.SetFont(m_font);
        temp.DrawText(wxString::Format("%d", m_value), size.GetWidth() / 2 - 10, size.GetHeight() / 2 + 10);
    }
    dc.Blit(0, 0, size.GetWidth(), size.GetHeight(), &temp, 0, 0, wxCOPY, false);
}

void kwxAngularMeter::DrawSectors(wxDC& dc)
{
    const wxSize size = GetClientSize();
    const int w = size.GetWidth(), h = size.GetHeight();
    // The margin of the inner ellipse: a width of 350 gives 20 on each side, so it is 310 wide.
    const int left = 2 * w / 35, top = 2 * h / 35;
    dc.SetPen(*wxTRANSPARENT_PEN);
    // Each sector gets an equal share of the span: 0 to 180 in three sectors gives 60 each, and
    // the first is drawn from 120 to 180 in the toolkit's angles. Taking max and min there keeps
    // the arc's ends in order when the end angle is below the start.
    const double width = double(m_angleEnd - m_angleStart) / m_sectorCount;
    double a = m_angleStart, b = a + width;
    for (int i = 0; i < m_sectorCount; ++i) {
        // The toolkit's arcs run counter-clockwise from the right; ours from the left.
        const double from = 180 - std::max(a, b), to = 180 - std::min(a, b);
        dc.SetBrush(wxBrush(m_sectorColours[static_cast<size_t>(i)], wxBRUSHSTYLE_SOLID));
        dc.DrawEllipticArc(0, 0, w, h, from, to);
        dc.SetBrush(wxBrush(m_innerColour, wxBRUSHSTYLE_SOLID));
        // Covers the middle of the slice just drawn, so that only a coloured ring remains.
        dc.DrawEllipticArc(left, top, w - 2 * left, h - 2 * top, from, to);
        a = b;
        b += width;
    }
}

wxPoint kwxAngularMeter::DialPoint(double distance, double angle) const
{
    const wxSize size = GetClientSize();
    const MeterGeometry::Point p = MeterGeometry::PointAt(size.GetWidth(), size.GetHeight(), distance, angle);
    return {p.x, p.y};
}

void kwxAngularMeter::DrawNeedle(wxDC& dc)
{
    const wxSize size = GetClientSize();
    const int r = size.GetHeight() / 2;
    const double t = m_angleStart + m_needleAngle;
    const wxPen pen(m_needleColour, 1, wxPENSTYLE_SOLID);
    dc.SetPen(pen);
    // A slim pointer: 2 pixels to either side of the centre, shoulders one degree off the axis,
    // then the tip. A height of 100 gives r = 50, shoulders at 40 and the tip at 46.
    const wxPoint points[] = {DialPoint(2, t - 90),     DialPoint(r - 10, t - 1), DialPoint(r - 4, t),
                              DialPoint(r - 10, t + 1), DialPoint(2, t + 90),     DialPoint(2, t - 90)};
    dc.SetBrush(wxBrush(m_needleColour, wxBRUSHSTYLE_SOLID));
    dc.DrawPolygon(6, points, 0, 0, wxODDEVEN_RULE);
    dc.SetBrush(*wxWHITE_BRUSH);
    // Drawn last, to cover the needle's base with a hub.
    dc.DrawCircle(size.GetWidth() / 2, size.GetHeight() / 2, 4);
}

void kwxAngularMeter::DrawTicks(wxDC& dc)
{
    const wxSize size = GetClientSize();
    const int h = size.GetHeight(), r = h / 2;
    const std::vector<MeterGeometry::Tick> ticks = Geometry().MajorTicks(m_tickCount);
    // The angle between major ticks: a count of 4 makes 5 intervals, so a span of 180 gives 36 and
    // minor ticks 7.2 apart.
    const double step = double(m_angleEnd - m_angleStart) / (m_tickCount + 1);
    dc.SetFont(m_font);
    for (size_t k = 0; k < ticks.size(); ++k) {
        const double g = ticks[k].angle;
        dc.SetPen(wxPen(*wxBLACK, 4, wxPENSTYLE_SOLID));
        dc.DrawLine(DialPoint(r - 10, g), DialPoint(r, g));
        const wxString label = wxString::Format("%d", ticks[k].label);
        const int tw = dc.GetTextExtent(label).GetWidth();
        // Half the label's width taken as an arc, so it centres on its tick.
        const double labelAngle = g - (tw / 2.0) / (h / 2.0 - 12) * 180 / std::numbers::pi;
        // Turns the label with the dial: level at the top (g = 90), rotated by 90 degrees at the
        // left end (g = 0).
        dc.DrawRotatedText(label, DialPoint(r - 12, labelAngle), 90 - g);
        // No interval follows the last major tick; minor ticks after it would run past the scale's
        // end.
        if (k + 1 == ticks.size())
            break;
        dc.SetPen(wxPen(*wxBLACK, 1, wxPENSTYLE_SOLID));
        for (int m = 1; m < 5; ++m)
            dc.DrawLine(DialPoint(r - 5, g + step * m / 5), DialPoint(r, g + step * m / 5));
    }
}
