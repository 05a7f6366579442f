/*
 * Asks for a new password in two masked fields and ends with wxID_OK only when both agree and the
 * empty-password rule is met. Enter in the second field and the OK button share one check; a
 * refused entry clears both fields and keeps the dialog open. The caller reads the password after
 * the modal loop returns wxID_OK.
 */
#include "users/gui/ChgPwdDialog.h"

#include "widgets/gui/myTextCtrl.h"

#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

ChgPwdDialog::ChgPwdDialog(wxWindow* parent, bool allowEmpty, const wxString& reason, wxWindowID id)
    : BaseDialog(parent, id, _("Reset Password"), WindowId, wxDefaultPosition, wxDefaultSize,
                 wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxSTAY_ON_TOP),
      m_allowEmpty(allowEmpty)
{
    auto* panel = new wxPanel(this);
    wxString text = reason.empty() ? wxString(_("Type the new password in both fields.")) : reason;
    text += "\n";
    text += allowEmpty ? _("An empty password is allowed.") : _("The password must not be empty.");
    m_explanation = new wxStaticText(panel, wxID_ANY, text);
    // Wrapped before the sizer fits the dialog, so the height covers the extra lines of a long
    // reason.
    m_explanation->Wrap(FromDIP(360));
    auto* grid = new wxFlexGridSizer(2, 2, 5, 5);
    grid->AddGrowableCol(1);
    const long style = wxTE_PASSWORD | wxTE_PROCESS_ENTER;
    grid->Add(new wxStaticText(panel, wxID_ANY, _("new password")), wxSizerFlags().CenterVertical());
    m_new = new myTextCtrl(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, style);
    grid->Add(m_new, wxSizerFlags().Expand());
    grid->Add(new wxStaticText(panel, wxID_ANY, _("repeat password")), wxSizerFlags().CenterVertical());
    m_repeat = new myTextCtrl(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, style);
    grid->Add(m_repeat, wxSizerFlags().Expand());
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(m_explanation, wxSizerFlags().Border(wxBOTTOM, 8));
    column->Add(grid, wxSizerFlags().Expand());
    panel->SetSizer(column);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(panel, wxSizerFlags(1).Expand().Border(wxALL, 5));
    top->Add(CreateSeparatedButtonSizer(wxOK | wxCANCEL), wxSizerFlags().Expand().Border(wxALL, 5));
    SetSizerAndFit(top);
    Centre();

    m_new->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { m_repeat->SetFocus(); });
    m_repeat->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { OnRepeatEnter(); });
    // OK runs the same checks as Enter; the dialog ends only with an accepted password.
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnRepeatEnter(); }, wxID_OK);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_CANCEL); }, wxID_CANCEL);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { EndModal(wxID_CANCEL); });
    // Turns off the mapping of Esc to the Cancel button by wxWidgets.
    SetEscapeId(wxID_NONE);
    m_new->SetFocus();
}

// Wrap puts its line breaks into the label, so the text can differ from the reason passed in.
wxString ChgPwdDialog::Explanation() const
{
    return m_explanation->GetLabel();
}

// Returns the first field as UTF-8, so one "ä" gives two bytes. It is known to match the repeat
// only after wxID_OK.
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

// The empty test comes first because two empty fields are equal and would pass the comparison.
// With empty passwords allowed, "" and "" are accepted, while "" and "x" are a mismatch.
void ChgPwdDialog::OnRepeatEnter()
{
    if (!m_allowEmpty && m_new->GetValue().empty())
        Restart(_("The password must not be empty."));
    else if (m_new->GetValue() == m_repeat->GetValue())
        EndModal(wxID_OK);
    else
        Restart(_("The new passwords do not match."));
}
