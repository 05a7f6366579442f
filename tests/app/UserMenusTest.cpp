#include "app/gui/UserMenus.h"

#include "foundation/FakeClock.h"
#include "foundation/encryptions.h"
#include "mainwindow/OperatorInputGate.h"
#include "mainwindow/gui/Dodizor2Frame.h"
#include "mainwindow/gui/MainMenuBar.h"
#include "support/TempFolder.h"
#include "support/gui/GuiTest.h"
#include "users/PasswordHasher.h"
#include "users/ScriptedPrompt.h"
#include "users/UserManagement.h"
#include "users/UserPrompt.h"

#include <wx/menu.h>
#include <wx/statusbr.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using I = MainMenuBar::Item;

// The main window's menus on a user manager with two operators: "Exporter"
// holds the export-settings node only, "Importer" the import-settings node.
class UserMenusTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(m_folder.Create("dz_user_menus_"));
        PasswordHasher hasher(1);
        auto user = [&](int number, const char* name) {
            return encryptions::Scramble(std::to_string(number) + ",3," + name + "," + hasher.Hash("") + ",0");
        };
        auto grant = [](int number, int right) {
            return encryptions::Scramble(std::to_string(number) + "," + std::to_string(right));
        };
        std::ofstream(m_folder.Path() + "/Users.txt")
            << "User_00=" << user(6, "Exporter") << "\nUser_01=" << user(7, "Importer")
            << "\nSecure_00=" << grant(6, 10010600) << "\nSecure_01=" << grant(6, 10030000)
            << "\nSecure_02=" << grant(7, 10010500) << "\nSecure_03=" << grant(7, 10030000) << "\nLastUser=6\n";
        m_users = std::make_unique<UserManagement>(m_clock, PasswordHasher(1));
        m_users->SetPrompt(&m_prompt);
        m_users->Open(m_folder.Path());
        m_frame = new Dodizor2Frame(nullptr, [this](int right) { return m_users->CheckRight(right, true); });
        // What other parts of the program bind.
        m_frame->Menus().Bind(I::ImportSettings, [this] { ++m_imports; });
        m_frame->Menus().Bind(I::ExportSettings, [this] { ++m_exports; });
        m_menus = std::make_unique<UserMenus>(*m_frame, *m_users);
        m_frame->Show();
    }
    void TearDown() override
    {
        m_menus.reset();
        if (m_frame)
            m_frame->Destroy();
        FlushGui();
        GuiTest::TearDown();
    }
    bool Enabled(I item) { return m_frame->Menus().ItemOf(item)->IsEnabled(); }
    void Choose(I item)
    {
        wxCommandEvent event(wxEVT_MENU, m_frame->Menus().IdOf(item));
        m_frame->ProcessWindowEvent(event);
    }
    std::string UserField() { return m_frame->GetStatusBar()->GetStatusText(1).utf8_string(); }

    TempFolder m_folder;
    FakeClock m_clock;
    ScriptedPrompt m_prompt;
    std::unique_ptr<UserManagement> m_users;
    Dodizor2Frame* m_frame = nullptr;
    std::unique_ptr<UserMenus> m_menus;
    int m_imports = 0;
    int m_exports = 0;
};

TEST_F(UserMenusTest, MenusFollowEachUsersOwnRightsAcrossLoginAndLogout)
{
    m_users->LoginAtStartup();
    ASSERT_EQ(m_users->Current().number, 6);
    EXPECT_EQ(UserField(), m_users->GetStatusText());
    // The export node grants export only, never its neighbour's import.
    EXPECT_FALSE(Enabled(I::ImportSettings));
    EXPECT_TRUE(Enabled(I::ExportSettings));
    EXPECT_TRUE(Enabled(I::Login));
    EXPECT_TRUE(Enabled(I::Logout));
    EXPECT_FALSE(Enabled(I::Users));

    // An item reached anyway (a stale menu, a shortcut) refuses and says why.
    Choose(I::ImportSettings);
    EXPECT_EQ(m_imports, 0);
    ASSERT_EQ(m_prompt.messages.size(), 1u);
    EXPECT_NE(m_prompt.messages[0].find("no rights"), std::string::npos) << m_prompt.messages[0];
    Choose(I::ExportSettings);
    EXPECT_EQ(m_exports, 1);

    m_prompt.logins.push_back({"Importer", ""});
    Choose(I::Login);
    ASSERT_EQ(m_users->Current().number, 7);
    EXPECT_EQ(m_prompt.loginsShown.size(), 1u);
    EXPECT_TRUE(Enabled(I::ImportSettings));
    EXPECT_FALSE(Enabled(I::ExportSettings));
    EXPECT_EQ(UserField(), m_users->GetStatusText());
    Choose(I::ImportSettings);
    EXPECT_EQ(m_imports, 1);

    // Logged out, the built-in rights of that state apply: the whole File
    // menu, but not the user management.
    Choose(I::Logout);
    EXPECT_EQ(m_users->Current().level, 4);
    EXPECT_TRUE(Enabled(I::ImportSettings));
    EXPECT_TRUE(Enabled(I::ExportSettings));
    EXPECT_FALSE(Enabled(I::Users));
    EXPECT_EQ(UserField(), m_users->GetStatusText());
    EXPECT_EQ(m_prompt.unexpected, 0);
}

// Login and logout show the new user and keep the program line and time
// fields a run left behind: the operator still reads where the run stood.
TEST_F(UserMenusTest, LoginAndLogoutKeepTheLineAndTimeFields)
{
    m_users->LoginAtStartup();
    m_prompt.logins.push_back({"Importer", ""});
    wxStatusBar* bar = m_frame->GetStatusBar();
    for (const I item : {I::Login, I::Logout}) {
        SCOPED_TRACE(item == I::Login ? "login" : "logout");
        bar->SetStatusText("Line 12 of 40", 2);
        bar->SetStatusText("Elapsed time: 0:01:05", 3);
        Choose(item);
        EXPECT_EQ(UserField(), m_users->GetStatusText());
        EXPECT_EQ(bar->GetStatusText(2), "Line 12 of 40");
        EXPECT_EQ(bar->GetStatusText(3), "Elapsed time: 0:01:05");
    }
    EXPECT_EQ(m_users->Current().level, 4) << "logged out at the end";
    EXPECT_EQ(m_prompt.unexpected, 0);
}

// What the login form saw of the main window's operator inputs: hot keys and
// the hand-set must not act on the machine behind the form, nor while the new
// user's rights are being applied.
class InputsAtLoginPrompt final : public UserPrompt {
public:
    InputsAtLoginPrompt(UserPrompt& answers, const OperatorInputGate& gate) : m_answers(answers), m_gate(gate) {}

    void Message(const std::string& text, const std::string& caption) override { m_answers.Message(text, caption); }
    bool YesNo(const std::string& text, const std::string& caption) override { return m_answers.YesNo(text, caption); }
    bool Login(const std::vector<LoginEntry>& entries, int selected, int& data, std::string& password) override
    {
        suspendedAtLogin.push_back(m_gate.IsSuspended());
        return m_answers.Login(entries, selected, data, password);
    }
    bool NewPassword(bool allowEmpty, const std::string& reason, std::string& password) override
    {
        return m_answers.NewPassword(allowEmpty, reason, password);
    }
    bool NewName(const std::string& oldName, std::string& newName) override
    {
        return m_answers.NewName(oldName, newName);
    }

    std::vector<bool> suspendedAtLogin;

private:
    UserPrompt& m_answers;
    const OperatorInputGate& m_gate;
};

TEST_F(UserMenusTest, TheLoginFormPausesTheOperatorInputsUntilTheNewUserIsApplied)
{
    m_users->LoginAtStartup();
    InputsAtLoginPrompt prompt(m_prompt, m_frame->Inputs());
    m_users->SetPrompt(&prompt);
    m_prompt.logins.push_back({"", ""}); // cancelled
    m_prompt.logins.push_back({"Importer", ""});
    for (int i = 0; i < 2; ++i)
        Choose(I::Login);
    m_users->SetPrompt(&m_prompt);
    EXPECT_EQ(prompt.suspendedAtLogin, (std::vector<bool>{true, true}));
    EXPECT_EQ(m_users->Current().number, 7);
    EXPECT_FALSE(m_frame->Inputs().IsSuspended()) << "the inputs are back once the menu item is done";
    EXPECT_EQ(m_prompt.unexpected, 0);
}

} // namespace
