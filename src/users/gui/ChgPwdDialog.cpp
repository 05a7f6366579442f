#include "users/gui/ChgPwdDialog.h"

#include "widgets/gui/myTextCtrl.h"

#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

ChgPwdDialog::ChgPwdDialog(wxWindow* parent, bool allowEmpty, wxWindowID id)
    : BaseDialog(parent, id, _("Reset Password"), WindowId, wxDefaultPosition, wxDefaultSize,
                 wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxSTAY_ON_TOP),
      m_allowEmpty(allowEmpty)
{
    auto* panel = new wxPanel(this);
    auto* grid = new wxFlexGridSizer(2, 2, 5, 5);
    grid->AddGrowableCol(1);
    const long style = wxTE_PASSWORD | wxTE_PROCESS_ENTER;
    grid->Add(new wxStaticText(panel, wxID_ANY, _("new password")), wxSizerFlags().CenterVertical());
    m_new = new myTextCtrl(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, style);
    grid->Add(m_new, wxSizerFlags().Expand());
    grid->Add(new wxStaticText(panel, wxID_ANY, _("repeat password")), wxSizerFlags().CenterVertical());
    m_repeat = new myTextCtrl(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, style);
    grid->Add(m_repeat, wxSizerFlags().Expand());
    panel->SetSizer(grid);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(panel, wxSizerFlags(1).Expand().Border(wxALL, 5));
    SetSizerAndFit(top);
    Centre();

    m_new->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { m_repeat->SetFocus(); });
    m_repeat->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { OnRepeatEnter(); });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { EndModal(wxID_CANCEL); });
    SetEscapeId(wxID_NONE);
    m_new->SetFocus();
}

std::string ChgPwdDialog::GetPassword() const
{
    return m_new->GetValue().utf8_string();
}

void ChgPwdDialog::Restart(const wxString& message)
{
    wxMessageBox(message, wxMessageBoxCaptionStr, wxOK, this);
    m_new->ChangeValue(wxEmptyString);
    m_repeat->ChangeValue(wxEmptyString);
    m_new->SetFocus();
}

void ChgPwdDialog::OnRepeatEnter()
{
    if (!m_allowEmpty && m_new->GetValue().empty())
        Restart(_("The passwort must not be empty."));
    else if (m_new->GetValue() == m_repeat->GetValue())
        EndModal(wxID_OK);
    else
        Restart(wxGetTranslation(wxString::FromUTF8("The new passwort don\u00B4t match.")));
}
