#pragma once

#include <wx/panel.h>

class SegmentEditor;

// The segment editor's preview pane: paints the editor's drawing, pans with
// the left button and zooms with the right one. Motion during a drag asks
// for one repaint at a time, so a burst of motion events draws once.
class BasicDrawPane : public wxPanel {
public:
    BasicDrawPane(wxWindow* owner, SegmentEditor& editor);

    // Draws at once.
    void PaintNow();
    bool RepaintPending() const { return m_repaintPending; }

private:
    void OnPaint(wxPaintEvent& event);
    void OnMouseDown(wxMouseEvent& event);
    void OnMouseMoved(wxMouseEvent& event);
    void OnMouseReleased(wxMouseEvent& event);
    void RequestRepaint();

    SegmentEditor& m_editor;
    bool m_repaintPending = false;
};
