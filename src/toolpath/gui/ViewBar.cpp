/*
 * Builds a row of buttons that act on whichever tool-path view is currently set. Each click
 * handler reads m_view at the moment of the click, so SetView can exchange the view without
 * binding anything anew. The constructor ends with no view, which leaves the buttons greyed until
 * SetView is given one.
 */
#include "toolpath/gui/ViewBar.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/sizer.h>

#include "toolpath/ViewState.h"
#include "toolpath/gui/GCodeGrafic.h"

ViewBar::ViewBar(wxWindow* parent) : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "ID_VIEWBAR")
{
    const wxString mouse = _("In the view: drag with the left button to move, with the right button to turn; "
                             "the wheel zooms; a left double-click fits the program and the machine in turn; "
                             "a right double-click offers the views.");
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto add = [&](const char* name, const wxString& label, const wxString& tip, auto action) {
        auto* button = new wxButton(this, wxID_ANY, label, wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT,
                                    wxDefaultValidator, name);
        button->SetToolTip(tip + "\n" + mouse);
        // The action is captured by value because the handler lives on after the constructor has
        // returned.
        button->Bind(wxEVT_BUTTON, [this, action](wxCommandEvent&) {
            if (m_view)
                action(*m_view);
        });
        row->Add(button, wxSizerFlags().Border(wxRIGHT, 2));
    };
    add("ID_VIEWFIT", _("Fit"), _("Shows the whole program, or the machine while no program is loaded."),
        [](GCodeGrafic& view) { view.FitView(); });
    const struct {
        const char* name;
        const char* label;
        const char* tip;
        int mode;
    } views[] = {
        {"ID_VIEW3D", wxTRANSLATE("3-D"), wxTRANSLATE("The 3-D view, from the front and above."), ViewState::View3d},
        {"ID_VIEWTOP", wxTRANSLATE("Top"), wxTRANSLATE("The view from above."), ViewState::ViewTop},
        {"ID_VIEWFRONT", wxTRANSLATE("Front"), wxTRANSLATE("The view from the front."), ViewState::ViewFront},
        {"ID_VIEWRIGHT", wxTRANSLATE("Right"), wxTRANSLATE("The view from the right."), ViewState::ViewRight}};
    for (const auto& v : views) {
        // A local copy lets the lambda hold the number itself and not refer to the table, which
        // ends with the constructor.
        const int mode = v.mode;
        add(v.name, wxGetTranslation(v.label), wxGetTranslation(v.tip),
            [mode](GCodeGrafic& view) { view.ShowStandardView(mode); });
    }
    SetSizer(row);
    // Must come after the buttons are made, as SetView greys the children it finds.
    SetView(nullptr);
}

void ViewBar::SetView(GCodeGrafic* view)
{
    m_view = view;
    for (wxWindow* button : GetChildren())
        button->Enable(view != nullptr);
}
