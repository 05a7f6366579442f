/*
 * Forwards profile drawing calls one to one to a wxDC, using a single scale factor for both axes.
 */
#include "import/gui/WxDcProfileSink.h"

#include <wx/brush.h>
#include <wx/dc.h>
#include <wx/pen.h>

void WxDcProfileSink::Clear()
{
    m_dc.Clear();
}

void WxDcProfileSink::SetUserScale(double scale)
{
    m_dc.SetUserScale(scale, scale);
}

void WxDcProfileSink::SetPen(unsigned char red, unsigned char green, unsigned char blue)
{
    m_dc.SetPen(wxPen(wxColour(red, green, blue), 1, wxPENSTYLE_SOLID));
    // wx fills arcs and circles with the current brush. The transparent one leaves bare outlines,
    // so SetPen has to run before Arc and Circle.
    m_dc.SetBrush(*wxTRANSPARENT_BRUSH);
}

void WxDcProfileSink::Line(int x1, int y1, int x2, int y2)
{
    m_dc.DrawLine(x1, y1, x2, y2);
}

void WxDcProfileSink::Arc(int x1, int y1, int x2, int y2, int xc, int yc)
{
    m_dc.DrawArc(x1, y1, x2, y2, xc, yc);
}

void WxDcProfileSink::Circle(int x, int y, int radius)
{
    m_dc.DrawCircle(x, y, radius);
}
