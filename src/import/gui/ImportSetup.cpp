/*
 * Builds the dialog that opens a DXF import and lets the operator start the conversion or go to
 * the filter setup. The caller fills the public controls before showing it. Both buttons end the
 * dialog with the same result, so the caller has to look at the setup flag as well to tell them
 * apart.
 */
#include "import/gui/ImportSetup.h"

#include "widgets/gui/myTextCtrl.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

ImportSetup::ImportSetup(wxWindow* parent) : BaseDialog(parent, wxID_ANY, _("DXF-Import Settings"))
{
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "ID_PANEL1");
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxFlexGridSizer(2, wxSize(0, 0));
    // The second column takes the spare width, so the file name field grows and the labels keep
    // their size.
    grid->AddGrowableCol(1);
    const auto label = wxSizerFlags().Border(wxALL, 5).CenterVertical();
    grid->Add(
        new wxStaticText(panel, wxID_ANY, _("DXF-Filename:"), wxDefaultPosition, wxDefaultSize, 0, "ID_STATICTEXT2"),
        label);
    // Wraps a long path at any character instead of widening the dialog.
    m_fileName = new myTextCtrl(panel, wxID_ANY, "Text", wxDefaultPosition, wxSize(254, 35),
                                wxTE_MULTILINE | wxTE_CHARWRAP, wxDefaultValidator, "ID_TEXTCTRL1");
    grid->Add(m_fileName, wxSizerFlags(1).Border(wxALL, 5).Expand());
    grid->Add(
        new wxStaticText(panel, wxID_ANY, _("Layer count:"), wxDefaultPosition, wxDefaultSize, 0, "ID_STATICTEXT3"),
        label);
    m_layerCount = new wxStaticText(panel, wxID_ANY, "5", wxDefaultPosition, wxDefaultSize, 0, "ID_STATICTEXT5");
    grid->Add(m_layerCount, label);
    top->Add(grid, wxSizerFlags().Expand());

    // Created hidden and without text, so it takes no room in the layout until SetSkipped gives it
    // something to show.
    m_skipped = new wxStaticText(panel, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0, "ID_SKIPPED");
    m_skipped->Hide();
    top->Add(m_skipped, wxSizerFlags().Border(wxALL, 5));

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_setupButton = new wxButton(panel, wxID_ANY, _("Setup Importfilter"), wxDefaultPosition, wxDefaultSize, 0,
                                 wxDefaultValidator, "ID_BUTTON1");
    // Setup starts out disabled; a caller that finds the operator has the right to it must enable
    // the button.
    m_setupButton->Disable();
    m_startButton = new wxButton(panel, wxID_ANY, _("Start conversion"), wxDefaultPosition, wxDefaultSize, 0,
                                 wxDefaultValidator, "ID_BUTTON2");
    buttons->Add(m_setupButton, wxSizerFlags().Border(wxALL, 5));
    buttons->Add(m_startButton, wxSizerFlags().Border(wxALL, 5));
    top->Add(buttons, wxSizerFlags().Right());

    auto* hint = new wxStaticText(panel, wxID_ANY,
                                  _("Hint: Setup is only possible with correct\nuser rights, like Administrator."),
                                  wxDefaultPosition, wxDefaultSize, 0, "ID_STATICTEXT1");
    hint->SetFont(wxFont(8, wxFONTFAMILY_SWISS, wxFONTSTYLE_ITALIC, wxFONTWEIGHT_NORMAL, false, "Arial"));
    top->Add(hint, wxSizerFlags().Border(wxALL, 5));
    panel->SetSizer(top);

    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(panel, wxSizerFlags(1).Expand());
    SetSizerAndFit(outer);
    Centre(wxBOTH);

    // The flag is set before EndModal, so it is already valid when ShowModal returns wxID_OK. It
    // is never cleared here, which suits a dialog that is created anew for each question.
    m_setupButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        m_setupRequested = true;
        EndModal(wxID_OK);
    });
    m_startButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_OK); });
}

// Shows or hides the line about entities left out. Text such as "3 SPLINE" appears as "Not
// converted: 3 SPLINE", while an empty text clears the label and hides it, so that no bare prefix
// is left standing.
void ImportSetup::SetSkipped(const wxString& text)
{
    m_skipped->SetLabel(text.empty() ? wxString() : wxString::Format(_("Not converted: %s"), text));
    m_skipped->Show(!text.empty());
    // Showing or hiding the line changes the height needed, so the dialog is fitted again.
    GetSizer()->Fit(this);
}
