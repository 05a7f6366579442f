/*
 * Forwards the preview's drawing calls to a borrowed device context, which holds the pen, brush
 * and scale between calls and must outlive the sink.
 */
#include "import/gui/DcPreviewSink.h"

#include <wx/dc.h>

DcPreviewSink::DcPreviewSink(wxDC& dc) : m_dc(dc)
{
    // Circles are outlines like every other element.
    m_dc.SetBrush(*wxTRANSPARENT_BRUSH);
}

void DcPreviewSink::Clear()
{
    m_dc.Clear();
}

void DcPreviewSink::SetUserScale(double scale)
{
    // The same factor on both axes keeps circles round and angles true.
    m_dc.SetUserScale(scale, scale);
}

void DcPreviewSink::SetPen(uint8_t red, uint8_t green, uint8_t blue)
{
    m_dc.SetPen(wxPen(wxColour(red, green, blue), 1, wxPENSTYLE_SOLID));
}

void DcPreviewSink::Line(int x1, int y1, int x2, int y2)
{
    m_dc.DrawLine(x1, y1, x2, y2);
}

void DcPreviewSink::Arc(int x1, int y1, int x2, int y2, int cx, int cy)
{
    m_dc.DrawArc(x1, y1, x2, y2, cx, cy);
}

void DcPreviewSink::Circle(int cx, int cy, int radius)
{
    m_dc.DrawCircle(cx, cy, radius);
}
