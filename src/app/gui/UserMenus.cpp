#include "app/gui/UserMenus.h"

#include "foundation/LogMessage.h"
#include "mainwindow/OperatorInputGate.h"
#include "mainwindow/gui/Dodizor2Frame.h"
#include "mainwindow/gui/MainMenuBar.h"
#include "mainwindow/gui/MenuRights.h"
#include "users/UserManagement.h"
#include "users/gui/UserDialog.h"

#include <wx/statusbr.h>
#include <wx/utils.h>

UserMenus::UserMenus(Dodizor2Frame& frame, UserManagement& users) : m_frame(frame), m_users(users)
{
    using I = MainMenuBar::Item;
    MainMenuBar& menus = frame.Menus();
    menus.SetGate([&users](I item, bool silent) {
        const int right = MenuRights::RightOf(item);
        return right == 0 || users.CheckRight(right, silent);
    });
    menus.Bind(I::Login, [this] { Login(); });
    menus.Bind(I::Logout, [this] { Logout(); });
    menus.Bind(I::Users, [this] { EditUsers(); });
    users.SetLoginListener(this);
}

UserMenus::~UserMenus()
{
    m_users.SetLoginListener(nullptr);
}

void UserMenus::OnUserLoggedIn()
{
    UserChanged();
}

void UserMenus::Login()
{
    LogMessage(19, "UserAction: Login");
    // Hot keys and the hand-set wait while the form is open and the rights change.
    const OperatorInputGate::Section modal(m_frame.Inputs());
    // A window without a machine session has no stop to tell.
    const ProgramSession* session = m_frame.Session();
    const int stops = session ? session->StopsAsked() : 0;
    m_users.Login(-1, [this, stops] {
        const ProgramSession* now = m_frame.Session();
        return now != nullptr && now->StopsAsked() != stops;
    });
    UserChanged();
}

void UserMenus::Logout()
{
    LogMessage(19, "UserAction: Logout");
    const OperatorInputGate::Section modal(m_frame.Inputs());
    m_users.Logout();
    UserChanged();
}

void UserMenus::EditUsers()
{
    LogMessage(19, "UserAction: MenuUsers");
    if (m_frame.RefuseWhileBusy())
        return;
    const OperatorInputGate::Section modal(m_frame.Inputs());
    UserDialog::Run(&m_frame, m_users);
    // The current user's own rights may have changed.
    UserChanged();
}

void UserMenus::UserChanged()
{
    m_frame.ApplyUserRights();
    // The program's line and time fields stay: the program is the same for the next user.
    if (wxStatusBar* bar = m_frame.GetStatusBar())
        bar->SetStatusText(wxString::FromUTF8(m_users.GetStatusText(
                               [](const char* english) { return wxGetTranslation(english).utf8_string(); })),
                           1);
}
