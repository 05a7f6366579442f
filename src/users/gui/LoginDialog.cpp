/*
 * Lays out a user choice, a password field and two buttons, and ends the modal loop itself from
 * its event handlers. A caller fills the choice with AddUser, picks an entry with Select, shows
 * the dialog and then reads GetResult. Each entry carries a number as its client data, so the
 * shown name never has to be turned back into a user.
 */
#include "users/gui/LoginDialog.h"

#include "widgets/gui/myTextCtrl.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

LoginDialog::LoginDialog(wxWindow* parent, wxWindowID id, const wxPoint& pos)
    : BaseDialog(parent, id, _("Login"), WindowId, wxDefaultPosition, wxDefaultSize,
                 wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER | wxSTAY_ON_TOP)
{
    auto* panel = new wxPanel(this);
    auto* grid = new wxFlexGridSizer(3, 3, 5, 5);
    grid->AddGrowableCol(1);
    grid->Add(new wxStaticText(panel, wxID_ANY, _("Username")), wxSizerFlags().CenterVertical());
    m_choice = new wxChoice(panel, wxID_ANY);
    grid->Add(m_choice, wxSizerFlags().Expand());
    const wxSize gap = ConvertDialogToPixels(wxSize(60, 4));
    grid->Add(gap.x, gap.y);
    grid->Add(new wxStaticText(panel, wxID_ANY, _("Password")), wxSizerFlags().CenterVertical());
    m_password = new myTextCtrl(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                wxTE_PASSWORD | wxTE_PROCESS_ENTER);
    grid->Add(m_password, wxSizerFlags().Expand());
    auto* login = new wxButton(panel, wxID_OK, _("Login"));
    login->SetDefault();
    grid->Add(login, wxSizerFlags().Expand());
    // Two empty cells fill the first columns of the third row, which puts Cancel under the Login
    // button.
    grid->AddSpacer(0);
    grid->AddSpacer(0);
    grid->Add(new wxButton(panel, wxID_CANCEL, _("Cancel")), wxSizerFlags().Expand());
    panel->SetSizer(grid);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(panel, wxSizerFlags(1).Expand().Border(wxALL, 5));
    SetSizerAndFit(top);
    Centre();
    // A given position overrides the centring, so this has to follow Centre.
    if (pos != wxDefaultPosition)
        Move(pos);

    m_choice->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { m_password->SetFocus(); });
    // With wxTE_PROCESS_ENTER the field gets the Enter key itself and the default button is not
    // pressed, so OK must be given here too.
    m_password->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { EndModal(wxID_OK); });
    login->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_OK); });
    // Cancel, Esc and the close box all end without a login.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { EndModal(wxID_CANCEL); });
    m_password->SetFocus();
}

int LoginDialog::AddUser(const wxString& name, int data)
{
    // The number itself is stored in the pointer value; nothing is allocated, so there is nothing
    // to free.
    return m_choice->Append(name, reinterpret_cast<void*>(static_cast<intptr_t>(data)));
}

void LoginDialog::Select(int position)
{
    m_choice->SetSelection(position);
}

void LoginDialog::GetResult(int& data, std::string& password) const
{
    const int selection = m_choice->GetSelection();
    // Undoes the cast made in AddUser. With no entry chosen the result is -1, and the client data
    // is not asked for at an invalid index.
    data =
        selection == wxNOT_FOUND
            ? -1
            : static_cast<int>(reinterpret_cast<intptr_t>(m_choice->GetClientData(static_cast<unsigned>(selection))));
    password = m_password->GetValue().utf8_string();
}
