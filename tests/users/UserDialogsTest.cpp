// The user dialogs as the operator meets them, driven through the user
// manager with the dialogs' own event handling.

#include "users/gui/ChgPwdDialog.h"
#include "users/gui/ChgUsrnameDialog.h"
#include "users/gui/LoginDialog.h"
#include "users/gui/UserDialog.h"
#include "users/gui/WxUserPrompt.h"

#include "foundation/FakeClock.h"
#include "foundation/encryptions.h"
#include "parameters/GuiParameters.h"
#include "parameters/ParaFile.h"
#include "users/PasswordHasher.h"
#include "users/RightId.h"
#include "users/UserManagement.h"
#include "widgets/gui/myTextCtrl.h"
#include "widgets/gui/wxCheckTree.h"

#include "support/TempFolder.h"
#include "support/gui/GuiTest.h"
#include "support/gui/Screenshot.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>

#include <fstream>
#include <optional>

namespace {

// The fields are joined by commas and scrambled as one text, so a name must not contain a comma.
std::string Line(int number, int level, const std::string& name, const std::string& hash)
{
    return encryptions::Scramble(std::to_string(number) + "," + std::to_string(level) + "," + name + "," + hash + ",0");
}

// The event goes to the control that has the focus. A char hook event climbs from there to the
// parent windows, so the dialog gets to see Esc as it would from the keyboard.
void PressEscape(wxWindow& focus)
{
    wxKeyEvent esc(wxEVT_CHAR_HOOK);
    esc.m_keyCode = WXK_ESCAPE;
    esc.SetEventObject(&focus);
    focus.ProcessWindowEvent(esc);
}

// Users 6 "Six" (level 3, no password; holds the menu group and two jog
// rows), 7 "Boss" (level 2, "b", the four groups of an administrator), 8 "Clerk" (level 3, "c", holds the user
// management group).
class UserDialogs : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // A skip in the base SetUp only leaves that function, so this one has to stop by itself
        // before it sets up anything more.
        if (IsSkipped())
            return;
        ASSERT_TRUE(m_folder.Create("dz_userdlg_"));
        ASSERT_TRUE(m_settings.Create(m_folder.Path() + "/GuiSettings.txt"));
        Context().Gui().SetSettingsFile(&m_settings);
        PasswordHasher hasher(1);
        {
            // The stream lives in its own block, so the file is closed and complete before Open
            // reads it below.
            std::ofstream usersFile(m_folder.Path() + "/Users.txt");
            usersFile << "User_00=" << Line(6, 3, "Six", hasher.Hash(""))
                      << "\nUser_01=" << Line(7, 2, "Boss", hasher.Hash("b"))
                      << "\nUser_02=" << Line(8, 3, "Clerk", hasher.Hash("c"))
                      << "\nSecure_00=" << encryptions::Scramble("6,10000000")
                      << "\nSecure_01=" << encryptions::Scramble("6,11010100")
                      << "\nSecure_02=" << encryptions::Scramble("6,11010200")
                      << "\nSecure_03=" << encryptions::Scramble("8,12000000");
            // Gives Boss the four top groups: k = 0 writes Secure_04 with 7,10000000 and k = 3
            // writes Secure_07 with 7,13000000, continuing the numbers used above.
            for (int k = 0; k < 4; ++k)
                usersFile << "\nSecure_0" << k + 4 << "="
                          << encryptions::Scramble("7," + std::to_string((10 + k) * 1000000));
            usersFile << "\n";
        }
        m_users = std::make_unique<UserManagement>(m_clock, PasswordHasher(1));
        m_prompt.SetParent(Frame());
        m_users->SetPrompt(&m_prompt);
        m_users->Open(m_folder.Path());
    }

    // Logs in through the login dialog with the chosen entry and password.
    bool LoginAs(const std::string& name, const std::string& password)
    {
        // The handler has to be registered before Login is called, since Login returns only after
        // the modal dialog has ended.
        Dialogs().Expect("Login", [name, password](wxDialog& d) {
            auto& login = dynamic_cast<LoginDialog&>(d);
            login.UserChoice()->SetStringSelection(wxString::FromUTF8(name));
            login.PasswordField()->ChangeValue(wxString::FromUTF8(password));
            GuiAct::Enter(*login.PasswordField());
        });
        // Login takes the number of the user to preselect. The handler picks the entry itself, so
        // -1 is passed.
        return m_users->Login(-1);
    }

    TempFolder m_folder;
    ParaFile m_settings;
    FakeClock m_clock;
    WxUserPrompt m_prompt;
    // Declared last and therefore destroyed first, while the prompt whose address it was given
    // still exists.
    std::unique_ptr<UserManagement> m_users;
};

TEST_F(UserDialogs, LoginOffersTheUsersWithThePreselectionAndEnterLogsIn)
{
    std::vector<std::string> offered;
    std::string preselected;
    Dialogs().Expect("Login", [&](wxDialog& d) {
        auto& login = dynamic_cast<LoginDialog&>(d);
        for (unsigned i = 0; i < login.UserChoice()->GetCount(); ++i)
            offered.push_back(login.UserChoice()->GetString(i).utf8_string());
        preselected = login.UserChoice()->GetStringSelection().utf8_string();
        // The password is typed before the choice changes, to show that a change of user does not
        // clear it.
        login.PasswordField()->ChangeValue("b");
        // Picking another entry keeps what was typed.
        login.UserChoice()->SetSelection(0);
        // SetSelection sends no event of its own, so the dialog's handler runs only if the choice
        // event is sent by hand.
        wxCommandEvent choice(wxEVT_CHOICE, login.UserChoice()->GetId());
        choice.SetEventObject(login.UserChoice());
        login.UserChoice()->ProcessWindowEvent(choice);
        EXPECT_EQ(login.PasswordField()->GetValue(), "b");
        login.UserChoice()->SetStringSelection("Boss");
        SaveScreenshot(&login, "UserDialogs_Login");
        GuiAct::Enter(*login.PasswordField());
    });
    EXPECT_TRUE(m_users->Login(7));
    // Of the five built-in users only these two are offered; Superuser, the logged out user and
    // Client-Admin are left out. The custom users follow in file order.
    EXPECT_EQ(offered, (std::vector<std::string>{"Administrator", "Default User", "Six", "Boss", "Clerk"}));
    EXPECT_EQ(preselected, "Boss");
    EXPECT_EQ(m_users->GetStatusText(), "User: Boss (Admin)");
}

// Each way of leaving the dialog gets a fresh dialog, because its modal loop can end only once per
// showing. The result code tells OK from Cancel, while the chosen entry can be read after either.
TEST_F(UserDialogs, LoginDialogEndsWithOkOnEnterOrButtonAndCancelOnCancelEscOrClose)
{
    struct Case {
        const char* what;
        std::function<void(LoginDialog&)> act;
        int result;
    };
    const Case cases[] = {
        {"enter", [](LoginDialog& d) { GuiAct::Enter(*d.PasswordField()); }, wxID_OK},
        {"button", [](LoginDialog& d) { GuiAct::Press(d, wxID_OK); }, wxID_OK},
        {"close box", [](LoginDialog& d) { d.Close(); }, wxID_CANCEL},
        {"cancel button", [](LoginDialog& d) { GuiAct::Press(d, wxID_CANCEL); }, wxID_CANCEL},
        {"escape", [](LoginDialog& d) { PressEscape(*d.PasswordField()); }, wxID_CANCEL},
    };
    for (const Case& c : cases) {
        LoginDialog dialog(Frame());
        dialog.AddUser("Administrator", 1);
        dialog.AddUser("Custom", 17);
        // Select takes a position: 1 is the second entry, Custom. Read as data it would mean
        // Administrator, and the check for 17 below would fail.
        dialog.Select(1);
        Dialogs().Expect("Login", [&c](wxDialog& d) { c.act(dynamic_cast<LoginDialog&>(d)); });
        EXPECT_EQ(dialog.ShowModal(), c.result) << c.what;
        int data = 0;
        // Filled in advance, so the test sees that GetResult overwrites it with the empty field.
        std::string password = "x";
        dialog.GetResult(data, password);
        EXPECT_EQ(data, 17) << "the entry's data, not its position";
        EXPECT_EQ(password, "");
    }
    EXPECT_EQ(wxID_OK, 5100);
}

// Whoever was last, the login at start can be left without logging in.
TEST_F(UserDialogs, LeavingTheLoginAtStartLogsOut)
{
    struct Case {
        const char* what;
        const char* lastUser;
        const char* preselected;
        std::function<void(LoginDialog&)> act;
    };
    const Case cases[] = {
        {"close box", "7", "Boss", [](LoginDialog& d) { d.Close(); }},
        {"cancel button", "2", "Administrator", [](LoginDialog& d) { GuiAct::Press(d, wxID_CANCEL); }},
        {"escape", "2", "Administrator", [](LoginDialog& d) { PressEscape(*d.PasswordField()); }},
    };
    for (const Case& c : cases) {
        {
            // The file as the last run left it, with only the last user changed.
            const std::string path = m_folder.Path() + "/Users.txt";
            // The old text is read completely before the output stream below opens the same path
            // and truncates it. An earlier LastUser line is left out, so just one remains in the
            // new file.
            std::ifstream in(path);
            std::string kept, line;
            while (std::getline(in, line))
                if (line.rfind("LastUser=", 0) != 0)
                    kept += line + "\n";
            // The stream is a temporary that is closed at the end of this statement, so Open finds
            // the whole text.
            std::ofstream(path) << kept << "LastUser=" << c.lastUser << "\n";
        }
        m_users->Open(m_folder.Path());
        bool cancelShown = false;
        Dialogs().Expect("Login", [&](wxDialog& d) {
            auto& login = dynamic_cast<LoginDialog&>(d);
            EXPECT_EQ(login.UserChoice()->GetStringSelection(), c.preselected) << c.what;
            wxWindow* cancel = d.FindWindow(wxID_CANCEL);
            cancelShown = cancel != nullptr && cancel->IsShown();
            c.act(login);
            // If the action did not end the dialog, it is ended here with OK. The test then fails
            // at the checks below instead of hanging in the modal loop.
            if (d.IsModal())
                d.EndModal(wxID_OK);
        });
        m_users->LoginAtStartup();
        EXPECT_TRUE(cancelShown) << c.what;
        // Number 4 is the built-in user that stands for nobody being logged in.
        EXPECT_EQ(m_users->Current().number, 4) << c.what;
        // No handler left over means that the login dialog really appeared.
        EXPECT_EQ(Dialogs().Pending(), 0u) << c.what;
    }
}

// The check for an empty password comes before the comparison: with empty not allowed, "" and "x"
// give the empty message, while with empty allowed the same pair is a mismatch. The comparison is
// case sensitive, so Abc and abc differ.
TEST_F(UserDialogs, PasswordDialogAcceptsOnlyMatchingAndNonEmptyWhenRequired)
{
    struct Case {
        bool allowEmpty;
        const char* typed;
        const char* repeated;
        const char* message; // nullptr: accepted
    };
    const char* empty = "The password must not be empty.";
    const char* mismatch = "The new passwords do not match.";
    const Case cases[] = {
        {false, "", "x", empty},        {false, "", "", empty},  {false, "Abc", "abc", mismatch},
        {false, "Abc", "Abc", nullptr}, {true, "", "", nullptr}, {true, "", "x", mismatch},
    };
    for (const Case& c : cases) {
        ChgPwdDialog dialog(Frame(), c.allowEmpty);
        std::string shown;
        Dialogs().Expect("Reset Password", [&](wxDialog& d) {
            auto& pwd = dynamic_cast<ChgPwdDialog&>(d);
            pwd.NewField()->ChangeValue(wxString::FromUTF8(c.typed));
            // Enter in the first field only moves on.
            GuiAct::Enter(*pwd.NewField());
            EXPECT_TRUE(pwd.IsModal());
            pwd.RepeatField()->ChangeValue(wxString::FromUTF8(c.repeated));
            // The answer for the message box must be in place before Enter in the second field
            // brings the box up. Its text is read while the box is still open.
            if (c.message != nullptr) {
                Dialogs().Answer("Message", wxID_OK, [&shown](wxDialog& box) {
                    shown = dynamic_cast<wxMessageDialogBase&>(box).GetMessage().utf8_string();
                });
            }
            GuiAct::Enter(*pwd.RepeatField());
            // A refusal leaves the dialog open with both fields cleared. It then has to be closed
            // here, or ShowModal would not return.
            if (c.message != nullptr) {
                EXPECT_TRUE(pwd.IsModal());
                EXPECT_EQ(pwd.NewField()->GetValue(), "");
                EXPECT_EQ(pwd.RepeatField()->GetValue(), "");
                pwd.Close();
            }
        });
        const int result = dialog.ShowModal();
        const std::string label = std::string(c.typed) + "/" + c.repeated;
        if (c.message != nullptr) {
            EXPECT_EQ(result, wxID_CANCEL) << label;
            EXPECT_EQ(shown, c.message) << label;
        } else {
            EXPECT_EQ(result, wxID_OK) << label;
            EXPECT_EQ(dialog.GetPassword(), c.typed) << label;
        }
    }
}

// The administrator's first login asks for a password: the box says why and
// what is accepted, OK takes it only when both fields agree, Cancel logs out.
TEST_F(UserDialogs, AdministratorsFirstLoginExplainsThePasswordAndHasOkAndCancel)
{
    struct Case {
        const char* what;
        const char* typed;
        const char* repeated;
        int button;
        bool loggedIn;
    };
    // Cancel comes first because it leaves the administrator without a password, so the second
    // round is asked again. After the OK case there would be no such question.
    const Case cases[] = {
        {"cancel", "new", "new", wxID_CANCEL, false},
        {"ok with matching", "new", "new", wxID_OK, true},
    };
    for (const Case& c : cases) {
        m_users->Open(m_folder.Path());
        wxString explanation;
        bool refusedMismatch = false;
        Dialogs().Expect("Login", [](wxDialog& d) {
            auto& login = dynamic_cast<LoginDialog&>(d);
            login.UserChoice()->SetStringSelection("Administrator");
            GuiAct::Enter(*login.PasswordField());
        });
        // One Login call brings up both dialogs, so both handlers are registered before it, in the
        // order the dialogs appear.
        Dialogs().Expect("Reset Password", [&](wxDialog& d) {
            auto& pwd = dynamic_cast<ChgPwdDialog&>(d);
            explanation = pwd.Explanation();
            // A mismatch under OK is refused and keeps the box open.
            pwd.NewField()->ChangeValue("a");
            pwd.RepeatField()->ChangeValue("b");
            // Must be registered before OK is pressed, since the refusal shows a message box that
            // would block the test.
            Dialogs().Answer("Message", wxID_OK);
            GuiAct::Press(pwd, wxID_OK);
            refusedMismatch = pwd.IsModal();
            // Both fields are filled again because a refusal clears them.
            pwd.NewField()->ChangeValue(c.typed);
            pwd.RepeatField()->ChangeValue(c.repeated);
            GuiAct::Press(pwd, c.button);
        });
        EXPECT_EQ(m_users->Login(-1), c.loggedIn) << c.what;
        EXPECT_TRUE(refusedMismatch) << c.what;
        EXPECT_TRUE(explanation.Contains("no password yet")) << explanation;
        EXPECT_TRUE(explanation.Contains("must not be empty")) << explanation;
        // Finding the text at position 0 tests for a prefix; whatever the status text adds after
        // the name does not matter.
        EXPECT_EQ(m_users->GetStatusText().rfind("User: Administrator", 0) == 0, c.loggedIn) << c.what;
    }
    // The password chosen is asked from now on.
    EXPECT_TRUE(LoginAs("Administrator", "new"));
}

// Runs each dialog once for its picture. Closing the password dialog counts as Cancel, and OK in
// the name dialog without typing returns the name it was opened with.
TEST_F(UserDialogs, PasswordAndNameDialogsLook)
{
    ChgPwdDialog pwd(Frame(), false);
    Dialogs().Expect("Reset Password", [](wxDialog& d) {
        const wxImage shot = SaveScreenshot(&d, "UserDialogs_Password");
        // Checks over the whole picture that something was drawn.
        EXPECT_TRUE(IsPainted(shot, wxRect(0, 0, shot.GetWidth(), shot.GetHeight())));
        d.Close();
    });
    EXPECT_EQ(pwd.ShowModal(), wxID_CANCEL);

    ChgUsrnameDialog name(Frame(), "Old name");
    Dialogs().Expect("Change Username", [](wxDialog& d) {
        SaveScreenshot(&d, "UserDialogs_Username");
        GuiAct::Press(d, wxID_OK);
    });
    EXPECT_EQ(name.ShowModal(), wxID_OK);
    EXPECT_EQ(name.GetNewName(), "Old name") << "confirmed without an edit";
}

// The tree item of a right, expanded into view and clicked.
void Click(wxCheckTree& tree, const wxTreeItemId& item)
{
    // An item without a place on screen has no rectangle, so its parents are expanded and the
    // layout is brought up to date before the position is asked for.
    tree.EnsureVisible(item);
    FlushGui(&tree);
    wxRect r;
    // The last argument asks for the rectangle of the label alone, so the click lands on the
    // middle of the text. When the assertion fails it leaves only this function, and the calling
    // test runs on.
    ASSERT_TRUE(tree.GetBoundingRect(item, r, true));
    const wxPoint at = r.GetPosition() + wxPoint(r.width / 2, r.height / 2);
    // A click is a press followed by a release, and the left button is reported as down only in
    // the first of the two.
    for (const auto type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP}) {
        wxMouseEvent e(type);
        e.SetPosition(at);
        e.m_x = at.x;
        e.m_y = at.y;
        e.m_leftDown = type == wxEVT_LEFT_DOWN;
        e.SetEventObject(&tree);
        tree.ProcessWindowEvent(e);
    }
}

// Setting the selection from code sends no event, so the list box event is sent by hand to make
// the dialog load the rights of that user. The index is the position in the list, built-in users
// included.
void SelectInList(UserDialog& dialog, int index)
{
    dialog.UserList()->SetSelection(index);
    wxCommandEvent e(wxEVT_LISTBOX, dialog.UserList()->GetId());
    e.SetInt(index);
    e.SetEventObject(dialog.UserList());
    dialog.UserList()->ProcessWindowEvent(e);
}

TEST_F(UserDialogs, UserDialogShowsMarksTogglesAndStoresTheMinimalSet)
{
    ASSERT_TRUE(LoginAs("Boss", "b"));
    const RightsTree& tree = m_users->Tree();
    // Run below is modal, so everything done in the dialog happens inside this handler, and the
    // results can be checked only after Run has returned.
    Dialogs().Expect("User Management", [&](wxDialog& d) {
        auto& dialog = dynamic_cast<UserDialog&>(d);
        wxCheckTree& rights = *dialog.RightsTree();
        // Leads from a right's id to its index in the rights tree and from there to the item
        // shown.
        auto item = [&](int id) { return dialog.ItemOf(tree.IndexOf(id)); };
        EXPECT_EQ(dialog.UserList()->GetStringSelection(), "Boss") << "the current user at opening";
        EXPECT_TRUE(rights.IsChecked(item(13000000)));

        SelectInList(dialog, 5); // Six
        EXPECT_TRUE(rights.IsChecked(item(10010101))) << "member of a granted group";
        EXPECT_TRUE(rights.IsChecked(item(11010000))) << "partial shows checked";
        // The tree has no third state for partial groups: they show as checked, and red text tells
        // them from groups that are fully granted.
        EXPECT_EQ(rights.GetItemTextColour(item(11010000)), wxColour(255, 0, 0));
        EXPECT_EQ(rights.GetItemTextColour(item(11000000)), wxColour(255, 0, 0));
        EXPECT_FALSE(rights.IsChecked(item(11010300)));
        EXPECT_TRUE(dialog.DeleteButton()->IsEnabled());

        // Rows 1 and 2 are granted already, so the clicks on 3 to 9 complete the nine and the red
        // goes away.
        for (int axis = 3; axis <= 9; ++axis)
            Click(rights, item(RightId(11, 1, axis, 0)));
        EXPECT_TRUE(rights.IsChecked(item(11010000)));
        EXPECT_NE(rights.GetItemTextColour(item(11010000)), wxColour(255, 0, 0)) << "now fully granted";
        Click(rights, item(10000000)); // withdraw the whole menu group
        EXPECT_FALSE(rights.IsChecked(item(10010101)));
        // Pending events are handled first, so that the picture shows the marks after the last
        // click.
        FlushGui(&dialog);
        SaveScreenshot(&dialog, "UserDialogs_UserManagement");
        GuiAct::Press(dialog, wxID_OK);
    });
    EXPECT_EQ(UserDialog::Run(Frame(), *m_users), wxID_OK);
    std::vector<int> six;
    for (const auto& grant : m_users->Grants())
        if (grant.user == 6)
            six.push_back(grant.right);
    // Nine jog rows are stored as the one grant of their group, and the withdrawn 10000000 has
    // left no grant behind.
    EXPECT_EQ(six, std::vector<int>{11010000});
}

// Two edits of the same right meet different ends. Six's is stored because Yes is answered when
// the selection moves on, Clerk's is lost because the dialog is cancelled. Cancel does not take
// back what was stored before.
TEST_F(UserDialogs, LeavingAModifiedUserAsksAndCancelDropsTheEdits)
{
    ASSERT_TRUE(LoginAs("Boss", "b"));
    const RightsTree& tree = m_users->Tree();
    Dialogs().Expect("User Management", [&](wxDialog& d) {
        auto& dialog = dynamic_cast<UserDialog&>(d);
        SelectInList(dialog, 5);
        Click(*dialog.RightsTree(), dialog.ItemOf(tree.IndexOf(13100000)));
        // Registered before the selection changes, because the change itself brings up the
        // question.
        Dialogs().Answer("Save changes?", wxID_YES);
        SelectInList(dialog, 7); // Clerk: Six's edit is stored after Yes
        Click(*dialog.RightsTree(), dialog.ItemOf(tree.IndexOf(13100000)));
        GuiAct::Press(dialog, wxID_CANCEL);
    });
    EXPECT_EQ(UserDialog::Run(Frame(), *m_users), wxID_CANCEL);
    EXPECT_TRUE(m_users->HasRightFor(13100000, 6));
    EXPECT_FALSE(m_users->HasRightFor(13100000, 8));
}

// Clerk holds the user management group but has level 3, and Boss has level 2. The right alone is
// not enough to edit a user who ranks higher.
TEST_F(UserDialogs, AMorePrivilegedUsersTreeIsDisabled)
{
    ASSERT_TRUE(LoginAs("Clerk", "c"));
    const RightsTree& tree = m_users->Tree();
    Dialogs().Expect("User Management", [&](wxDialog& d) {
        auto& dialog = dynamic_cast<UserDialog&>(d);
        SelectInList(dialog, 6); // Boss ranks above Clerk
        const wxTreeItemId group = dialog.ItemOf(tree.IndexOf(11000000));
        EXPECT_EQ(dialog.RightsTree()->GetItemState(group), wxCheckTree::CheckedDisabled);
        // A click on a disabled item must leave the state as it is; the group stays checked
        // because Boss holds it.
        Click(*dialog.RightsTree(), group);
        EXPECT_EQ(dialog.RightsTree()->GetItemState(group), wxCheckTree::CheckedDisabled);
        GuiAct::Press(dialog, wxID_OK);
    });
    EXPECT_EQ(UserDialog::Run(Frame(), *m_users), wxID_OK);
    EXPECT_TRUE(m_users->HasRightFor(11000000, 7)) << "untouched";
    // The file adds eight grants to the default ones: three for Six, one for Clerk and four for
    // Boss. OK without a permitted edit changes none of them.
    EXPECT_EQ(m_users->Grants().size(), RightsTree::DefaultGrants().size() + 8);
}

} // namespace
