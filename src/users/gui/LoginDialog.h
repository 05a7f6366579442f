#pragma once

#include "widgets/gui/BaseDialog.h"

#include <string>

class wxChoice;
class myTextCtrl;

// Picks a user by name and takes the typed password; checks nothing itself.
// Enter or "Login" give OK; "Cancel", Esc and the close box give Cancel.
class LoginDialog : public BaseDialog {
public:
    static constexpr int WindowId = 4;

    explicit LoginDialog(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition);

    // Appends an entry carrying `data`; returns its position in the choice.
    int AddUser(const wxString& name, int data);
    void Select(int position);
    // The data of the chosen entry and the password as typed.
    void GetResult(int& data, std::string& password) const;

    wxChoice* UserChoice() const { return m_choice; }
    myTextCtrl* PasswordField() const { return m_password; }

private:
    wxChoice* m_choice;
    myTextCtrl* m_password;
};
