#pragma once

#include <wx/panel.h>

class PostProcessor;
class ProfileView;

// Shows a post processor's profiles through a ProfileView: left drag pans,
// right drag zooms.
class BasicDrawPanel : public wxPanel {
public:
    BasicDrawPanel(wxWindow* parent, ProfileView& view, const PostProcessor& postProcessor);

    // Draws the current view at once.
    void Redraw();

private:
    void OnPaint(wxPaintEvent& event);
    void OnMouseDown(wxMouseEvent& event);
    void OnMouseMove(wxMouseEvent& event);
    void OnMouseUp(wxMouseEvent& event);

    ProfileView& m_view;
    const PostProcessor& m_postProcessor;
};
