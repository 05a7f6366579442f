/*
 * Builds the whole dialog in its constructor: a grid with icon, program name and version above a
 * row with the OK button. The controls are children of the dialog and go with it, so the kept
 * pointers are valid only as long as the dialog lives.
 */
#include "app/gui/AboutDialog.h"

#include "app/ProgramInfo.h"
#include "widgets/gui/myTextCtrl.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/gbsizer.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

AboutDialog::AboutDialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, wxString::Format(_("About %s"), ProgramInfo::Name), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    auto* box = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxGridBagSizer(0, 0);

    auto* icon = new wxStaticBitmap(this, wxID_ANY, wxArtProvider::GetBitmap(wxART_INFORMATION, wxART_MESSAGE_BOX));
    grid->Add(icon, wxGBPosition(0, 0), wxDefaultSpan, wxALL | wxALIGN_CENTER, 5);
    m_name = new wxStaticText(this, wxID_ANY, wxString::Format(_("%s CNC Controller"), ProgramInfo::Name));
    m_name->SetFont(wxFont(wxFontInfo(12).Family(wxFONTFAMILY_SWISS).Bold().FaceName("DejaVu Sans")));
    grid->Add(m_name, wxGBPosition(0, 1), wxDefaultSpan, wxALL | wxALIGN_CENTER_VERTICAL, 5);

    auto* heading = new wxStaticText(this, wxID_ANY, _("System Information:"));
    heading->SetFont(wxFont(wxFontInfo(10).Bold().FaceName("DejaVu Sans")));
    grid->Add(heading, wxGBPosition(1, 0), wxDefaultSpan, wxALL, 5);

    grid->Add(new wxStaticText(this, wxID_ANY, _("Software version:")), wxGBPosition(2, 0), wxDefaultSpan,
              wxALL | wxALIGN_CENTER_VERTICAL, 5);
    m_version = new myTextCtrl(this, wxID_ANY, ProgramInfo::Version);
    m_version->SetFont(wxFont(wxFontInfo(10).Family(wxFONTFAMILY_TELETYPE).Bold().FaceName("DejaVu Sans Mono")));
    // Disabled, so the user cannot edit the version; code can still set its value.
    m_version->Disable();
    grid->Add(m_version, wxGBPosition(2, 1), wxDefaultSpan, wxALL | wxEXPAND, 2);
    // The version's column takes the extra width when the dialog is resized.
    grid->AddGrowableCol(1);

    box->Add(grid, wxSizerFlags(1).Center().Border(wxALL, 5));
    auto* buttons = new wxStdDialogButtonSizer;
    buttons->AddButton(new wxButton(this, wxID_OK));
    // A standard button sizer lays out its buttons only when realized, so this comes after the
    // last AddButton.
    buttons->Realize();
    box->Add(buttons, wxSizerFlags().Right().Border(wxALL, 5));

    // The dialog takes ownership of the sizers here and shrinks to fit them, so all controls must
    // have been added before.
    SetSizerAndFit(box);
    box->SetSizeHints(this);
    Centre(wxBOTH);
}
