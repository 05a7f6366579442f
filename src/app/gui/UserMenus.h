#pragma once

#include "users/LoginListener.h"

class Dodizor2Frame;
class UserManagement;

// The "User" menu and "User..." of the main window on the user manager, and
// the menus' rights gate. After every change of the user the window applies
// the new user's rights to its menus and controls.
class UserMenus final : public LoginListener {
public:
    // Binds the items and gates every menu item by the current user's rights.
    UserMenus(Dodizor2Frame& frame, UserManagement& users);
    ~UserMenus() override;
    UserMenus(const UserMenus&) = delete;
    UserMenus& operator=(const UserMenus&) = delete;

    void OnUserLoggedIn() override;

private:
    void Login();
    void Logout();
    void EditUsers();
    void UserChanged();

    Dodizor2Frame& m_frame;
    UserManagement& m_users;
};
