#pragma once

#include "widgets/gui/BaseDialog.h"

class UserManagement;
class wxButton;
class wxCheckBox;

// The warning the operator confirms before maintenance mode goes on: OK only
// while "I have read and understood this" is ticked.
class MaintenanceDialog : public BaseDialog {
public:
    // The right an operator needs to switch maintenance mode on.
    static constexpr int kRight = 13100000;

    explicit MaintenanceDialog(wxWindow* parent, wxWindowID id = wxID_ANY);

    bool IsConfirmed() const;
    wxCheckBox* ConfirmBox() const { return m_confirm; }
    wxButton* OkButton() const { return m_ok; }

    // The rights check, then the dialog: true only for OK with the box ticked.
    static bool AskToEnable(wxWindow* parent, const UserManagement& users);

private:
    wxCheckBox* m_confirm = nullptr;
    wxButton* m_ok = nullptr;
};
