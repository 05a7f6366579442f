#pragma once

#include "widgets/gui/BaseDialog.h"

#include <wx/treebase.h>

#include <vector>

class UserEditSession;
class UserManagement;
class wxButton;
class wxCheckTree;
class wxListBox;
class wxTreeEvent;

// The user list and the rights tree of the selected user. A view: every
// decision and store is the session's and the user manager's.
class UserDialog : public BaseDialog {
public:
    static constexpr int WindowId = 7;

    UserDialog(wxWindow* parent, UserEditSession& session);

    // Opens the dialog on the current user; "Save" stores the shown user's edits.
    static int Run(wxWindow* parent, UserManagement& users);

    // Fills the list afresh (no selection, edit marks cleared).
    void FillUserList();
    void SelectUser(int index);

    wxListBox* UserList() const { return m_list; }
    wxButton* ChangePasswordButton() const { return m_changePassword; }
    wxButton* RenameButton() const { return m_rename; }
    wxButton* CopyButton() const { return m_copy; }
    wxButton* DeleteButton() const { return m_delete; }
    wxCheckTree* RightsTree() const { return m_tree; }
    // The tree item of a rights-view node (invalid when not shown).
    wxTreeItemId ItemOf(int node) const;

private:
    void ShowRightsTree();
    void RefreshRightMarks();
    void UpdateUserButtons(int index);
    void OnUserSelect();
    void OnRightToggled(wxTreeEvent& event);
    int Selection() const;

    UserEditSession& m_session;
    wxListBox* m_list;
    wxButton* m_changePassword;
    wxButton* m_rename;
    wxButton* m_copy;
    wxButton* m_delete;
    wxCheckTree* m_tree;
    std::vector<wxTreeItemId> m_items;
};
