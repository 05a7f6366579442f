/*
 * Builds a modal form that shows the old name in a disabled field and hands back whatever the
 * second field holds as UTF-8, with no check or trimming, so an empty or unchanged name also
 * reaches the caller.
 */
#include "users/gui/ChgUsrnameDialog.h"

#include "widgets/gui/myTextCtrl.h"

#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

ChgUsrnameDialog::ChgUsrnameDialog(wxWindow* parent, const wxString& oldName, wxWindowID id)
    : BaseDialog(parent, id, _("Change Username"), WindowId, wxDefaultPosition, wxDefaultSize,
                 wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX)
{
    auto* panel = new wxPanel(this);
    auto* grid = new wxFlexGridSizer(2, 2, 5, 5);
    grid->AddGrowableCol(1);
    const wxSize fieldSize = ConvertDialogToPixels(wxSize(150, 14));
    grid->Add(new wxStaticText(panel, wxID_ANY, _("old Username:")), wxSizerFlags().CenterVertical());
    auto* old = new myTextCtrl(panel, wxID_ANY, oldName);
    old->SetMinSize(fieldSize);
    old->Disable();
    grid->Add(old, wxSizerFlags().Expand());
    grid->Add(new wxStaticText(panel, wxID_ANY, _("new Username:")), wxSizerFlags().CenterVertical());
    // Starts out with the old name so that a small correction needs no full retyping; OK pressed
    // at once returns that name as it was.
    m_new = new myTextCtrl(panel, wxID_ANY, oldName);
    m_new->SetMinSize(fieldSize);
    grid->Add(m_new, wxSizerFlags().Expand());
    panel->SetSizer(grid);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(panel, wxSizerFlags(1).Expand().Border(wxALL, 5));
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), wxSizerFlags().Right().Border(wxALL, 5));
    // Fitting comes last because it takes the dialog's smallest size from the content the sizers
    // hold at this moment.
    SetSizerAndFit(top);
    Centre();
    m_new->SetFocus();
}

std::string ChgUsrnameDialog::GetNewName() const
{
    return m_new->GetValue().utf8_string();
}
