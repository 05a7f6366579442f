#pragma once

#include <wx/panel.h>

class GCodeGrafic;

// The buttons beside the tool-path view: the way back to the whole program
// after a drag, and the standard views. What the mouse does in the view is
// told in the buttons' tips.
class ViewBar : public wxPanel {
public:
    explicit ViewBar(wxWindow* parent);

    // The view the buttons act on; without one they are greyed.
    void SetView(GCodeGrafic* view);

private:
    GCodeGrafic* m_view = nullptr;
};
