#pragma once

#include "users/RightsView.h"

#include <vector>

class UserManagement;

// What the user management dialog shows and keeps while it is open: the
// selected user, its rights view, which users' rights were edited and not
// stored, and which user buttons apply. Every change goes through the user
// manager, which checks the rights again.
class UserEditSession {
public:
    explicit UserEditSession(UserManagement& users) : m_users(users) {}

    struct Buttons {
        bool changePassword = false;
        bool rename = false;
        bool copy = false;
        bool remove = false;
    };

    // A new user list: every edit mark is cleared; selection and view stay.
    void FillUserList();
    // Shows the rights of the user at the index.
    void SelectUser(int index);
    int Selected() const { return m_selected; }
    const RightsView& View() const { return m_view; }
    UserManagement& Users() { return m_users; }

    // Applies a toggle of a view node; false when it was refused.
    bool Toggle(int node, bool checked);
    bool IsModified(int index) const;
    // Stores the selected user's edited rights; with ask, only after Yes.
    // True when something was stored.
    bool SaveEditedRights(bool ask);
    Buttons ButtonsFor(int index) const;

private:
    UserManagement& m_users;
    RightsView m_view;
    int m_selected = -1;
    std::vector<bool> m_modified;
};
