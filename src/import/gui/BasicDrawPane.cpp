/*
 * Turns paint and mouse events into calls on the segment editor and its preview, and repaints when
 * the preview answers that a redraw is due. OnPaint hands the editor the client size and a sink
 * over the paint context. Motion goes through RequestRepaint, which queues a paint, while a
 * release paints immediately through PaintNow.
 */
#include "import/gui/BasicDrawPane.h"

#include "import/SegmentEditor.h"
#include "import/gui/DcPreviewSink.h"

#include <wx/dcclient.h>

BasicDrawPane::BasicDrawPane(wxWindow* owner, SegmentEditor& editor)
    : wxPanel(owner, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE), m_editor(editor)
{
    Bind(wxEVT_PAINT, &BasicDrawPane::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &BasicDrawPane::OnMouseDown, this);
    Bind(wxEVT_RIGHT_DOWN, &BasicDrawPane::OnMouseDown, this);
    Bind(wxEVT_MOTION, &BasicDrawPane::OnMouseMoved, this);
    Bind(wxEVT_LEFT_UP, &BasicDrawPane::OnMouseReleased, this);
    Bind(wxEVT_RIGHT_UP, &BasicDrawPane::OnMouseReleased, this);
}

void BasicDrawPane::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    dc.SetBackground(*wxWHITE_BRUSH);
    DcPreviewSink sink(dc);
    const wxSize size = GetClientSize();
    m_editor.Render(size.x, size.y, sink);
}

void BasicDrawPane::PaintNow()
{
    // Drawn through the paint cycle right away: a client context does not
    // reach the screen on every toolkit port.
    Refresh(false);
    Update();
}

void BasicDrawPane::RequestRepaint()
{
    if (m_repaintPending)
        return;
    m_repaintPending = true;
    CallAfter([this] {
        // Cleared before painting, so that a request made while the paint runs can queue the next
        // one.
        m_repaintPending = false;
        PaintNow();
    });
}

void BasicDrawPane::OnMouseDown(wxMouseEvent& event)
{
    // Both buttons arrive here; LeftDown() is false for the right one, which is how the preview
    // tells them apart.
    m_editor.Preview().MouseDown(event.LeftDown(), event.GetX(), event.GetY());
}

void BasicDrawPane::OnMouseMoved(wxMouseEvent& event)
{
    if (m_editor.Preview().MouseMoved(event.GetX(), event.GetY()))
        RequestRepaint();
    event.Skip();
}

void BasicDrawPane::OnMouseReleased(wxMouseEvent& event)
{
    if (m_editor.Preview().MouseReleased())
        PaintNow();
    event.Skip();
}
