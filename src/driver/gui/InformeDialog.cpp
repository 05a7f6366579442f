/*
 * Builds a small warning window whose Cancel button merely sets a flag, so the owner has to poll
 * IsCancelled and destroy the window itself. ShowLost may be called on every tick: it acts on a
 * change alone, and swaps the explanation when the link is reported lost.
 */
#include "driver/gui/InformeDialog.h"

#include <wx/button.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

InformeDialog::InformeDialog(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxDialog(parent, id, _("Connection Problem"), pos, size, wxCAPTION | wxSYSTEM_MENU | wxSTAY_ON_TOP)
{
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "ID_PANEL1");
    auto* inner = new wxBoxSizer(wxVERTICAL);
    auto* heading =
        new wxStaticText(panel, wxID_ANY, _("Attention!"), wxDefaultPosition, wxDefaultSize, 0, "ID_STATICTEXT1");
    heading->SetFont(wxFont(wxFontInfo(12).Family(wxFONTFAMILY_SWISS).Bold()));
    inner->Add(heading, wxSizerFlags().Border(wxALL, 5));
    inner->Add(new wxStaticText(panel, wxID_ANY,
                                _("The system has detected a problem with the communication\nto the machine "
                                  "hardware. The software continues trying to \nre-establish the connection. This "
                                  "warning will disappear \nautomatically as soon as the problem is gone. Press the "
                                  "\ncancel button below, only if you want to abort."),
                                wxDefaultPosition, wxDefaultSize, 0, "ID_STATICTEXT2"),
               wxSizerFlags().Border(wxALL, 5));
    panel->SetSizer(inner);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(panel, wxSizerFlags(1).Expand());
    auto* cancel = new wxButton(this, wxID_ANY, _("Cancel"), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                                "ID_BUTTON1");
    // The button has no standard cancel id, so this handler alone decides what a click does: the
    // window stays open until the owner reads the flag.
    cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_cancelled = true; });
    top->Add(cancel, wxSizerFlags().Center().Border(wxALL, 5));
    SetSizerAndFit(top);
    Centre();
}

void InformeDialog::ShowLost(bool lost)
{
    // Repeated calls with the same value end here, which spares a new label and a resize on each
    // timer tick.
    if (lost == m_lost)
        return;
    m_lost = lost;
    // Found by the name given in the constructor, through the panel in between; the two strings
    // must stay equal.
    auto* text = dynamic_cast<wxStaticText*>(FindWindowByName("ID_STATICTEXT2", this));
    if (text == nullptr || !lost)
        return;
    text->SetLabel(_("The connection to the machine hardware was lost and is not\nre-established by itself. "
                     "Double-click a status picture to\nconnect again, or press the cancel button below to\n"
                     "continue without the hardware."));
    // The new text has other dimensions than the one the constructor fitted the window to.
    Fit();
}
