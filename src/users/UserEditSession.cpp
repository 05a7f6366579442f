/*
 * Keeps the state of an editing round between the dialog and the user manager. Toggle changes only
 * the view and marks the user; SaveEditedRights passes the reduced grants on. SelectUser rebuilds
 * the view from the manager's grants, so edits have to be saved before another user is selected.
 */
#include "users/UserEditSession.h"

#include "foundation/TextMark.h"

#include "users/RightId.h"
#include "users/UserManagement.h"
#include "users/UserPrompt.h"

void UserEditSession::FillUserList()
{
    m_modified.assign(m_users.Users().size(), false);
}

void UserEditSession::SelectUser(int index)
{
    m_selected = index;
    m_view.Build(m_users, index);
}

bool UserEditSession::Toggle(int node, bool checked)
{
    // The rights of the current user may have changed since the view was built.
    if (!m_users.MayEditRightsOf(m_selected) || !m_view.Toggle(node, checked))
        return false;
    // A user added since FillUserList lies beyond the marks. The index cannot be negative here,
    // because MayEditRightsOf has refused that.
    if (static_cast<size_t>(m_selected) >= m_modified.size())
        m_modified.resize(m_users.Users().size(), false);
    m_modified[static_cast<size_t>(m_selected)] = true;
    return true;
}

bool UserEditSession::IsModified(int index) const
{
    return index >= 0 && static_cast<size_t>(index) < m_modified.size() && m_modified[static_cast<size_t>(index)];
}

bool UserEditSession::SaveEditedRights(bool ask)
{
    if (!m_users.IsValidIndex(m_selected) || !IsModified(m_selected) || !m_users.MayEditRightsOf(m_selected))
        return false;
    if (ask && !m_users.Prompt().YesNo(TextMark("Selected user was modified. You want to save the changes?"),
                                       TextMark("Save changes?")))
        return false;
    // The mark goes even if writing the file fails, since StoreRights has taken the grants into
    // memory by then.
    m_modified[static_cast<size_t>(m_selected)] = false;
    return m_users.StoreRights(m_selected, m_view.MinimalGrants());
}

UserEditSession::Buttons UserEditSession::ButtonsFor(int index) const
{
    Buttons buttons;
    if (!m_users.IsValidIndex(index))
        return buttons;
    const int number = m_users.Users()[static_cast<size_t>(index)].number;
    const bool own = number == m_users.Current().number;
    // Number 5 is not counted here, which matches the limit in UserManagement::DeleteUser.
    const bool builtIn = number <= 4;
    buttons.remove = !builtIn && m_users.CheckRight(Rights::DeleteUser, true);
    buttons.rename = !builtIn && (own || m_users.CheckRight(Rights::EditUser, true));
    buttons.changePassword = own || m_users.CheckRight(Rights::ChangePassword, true);
    buttons.copy = m_users.CheckRight(Rights::CopyUser, true);
    return buttons;
}
