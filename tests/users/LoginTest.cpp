/*
 * Exercises login through UserManagement with a user file on disk, scripted dialogs and a clock
 * the test moves by hand. A test writes scrambled user lines, calls Start() to load them, logs in,
 * and then compares the current user, the dialogs shown and what was stored. User 4 is the
 * logged-out state, in which failed and cancelled logins end. Failures are counted per user and
 * stored, and from the third one on they impose a waiting time.
 */
#include "users/LoginListener.h"
#include "users/LoginThrottle.h"
#include "users/UserTestSupport.h"

#include <gtest/gtest.h>

namespace {

class CountingListener final : public LoginListener {
public:
    void OnUserLoggedIn() override { ++calls; }
    int calls = 0;
};

using LoginTest = UserFixture;

const std::string WrongPassword = "Username or Password wrong. User was logged out.";

TEST_F(LoginTest, StartUpLoginFollowsTheLastUser)
{
    PasswordHasher hasher(1);
    // Both custom users have the hash of an empty password and differ in level, 3 against 5. At
    // startup only user 6 is logged in without a form; user 7 falls back to the Default User,
    // number 3.
    const std::string customs = "User_00=" + encryptions::Scramble(UserLine(6, 3, "Easy", hasher.Hash(""))) +
                                "\nUser_01=" + encryptions::Scramble(UserLine(7, 5, "Odd", hasher.Hash(""))) + "\n";
    const std::string defaultWithPassword =
        "User_02=" + encryptions::Scramble(UserLine(3, 3, "Default User", hasher.Hash("pw"))) + "\n";
    struct Case {
        const char* what;
        std::string text;
        const char* preselected; // nullptr: no dialog
        int current;
    };
    // Where a form is expected the result is user 4, because the scripted answer cancels it. The
    // superuser cannot be offered there, so LastUser=1 preselects "Default User".
    const Case cases[] = {
        {"missing", customs, nullptr, 3},
        {"superuser", customs + "LastUser=1\n", "Default User", 4},
        {"administrator", customs + "LastUser=2\n", "Administrator", 4},
        {"default without password", customs + "LastUser=3\n", nullptr, 3},
        {"default with password", customs + defaultWithPassword + "LastUser=3\n", "Default User", 4},
        {"logged out", customs + "LastUser=4\n", nullptr, 3},
        {"unknown", customs + "LastUser=99\n", nullptr, 3},
        {"custom without password", customs + "LastUser=6\n", nullptr, 6},
        {"custom of another level", customs + "LastUser=7\n", nullptr, 3},
    };
    for (const Case& c : cases) {
        WriteFile(c.text);
        CountingListener listener;
        // The prompt is replaced in each round because a queued cancel stays unused when no form
        // opens, and would otherwise be left for the next case.
        m_prompt = ScriptedPrompt();
        m_prompt.logins.push_back({"", ""}); // Cancel, should the form open
        UserManagement& users = Start();
        users.SetLoginListener(&listener);
        // Read after Start(), so the comparison below covers only what LoginAtStartup itself
        // writes.
        const std::string before = ReadFile();
        users.LoginAtStartup();
        // The listener is told exactly once in each case, even when the form is cancelled and
        // nobody ends up logged in.
        EXPECT_EQ(listener.calls, 1) << c.what;
        EXPECT_EQ(users.Current().number, c.current) << c.what;
        if (c.preselected == nullptr) {
            EXPECT_TRUE(m_prompt.loginsShown.empty()) << c.what;
            EXPECT_EQ(ReadFile(), before) << c.what << ": nothing written";
        } else {
            ASSERT_EQ(m_prompt.loginsShown.size(), 1u) << c.what;
            EXPECT_EQ(m_prompt.loginsShown[0].selected, c.preselected) << c.what;
            EXPECT_EQ(Stored("LastUser"), "4") << c.what;
        }
    }
}

TEST_F(LoginTest, TheFormOffersAdministratorDefaultUserAndCustomUsersOnly)
{
    WriteFile("User_00=" + encryptions::Scramble(UserLine(6, 2, "Boss", "!")) + "\n");
    UserManagement& users = Start();
    struct Case {
        int number;
        const char* preselected;
    };
    // Numbers that are not on offer, such as 1, 4 and 5, and the -1 that matches no user,
    // preselect "Default User".
    const Case cases[] = {{-1, "Default User"}, {2, "Administrator"}, {6, "Boss"},
                          {1, "Default User"},  {4, "Default User"},  {5, "Default User"}};
    for (const Case& c : cases) {
        // Cleared in each round so that the size check below counts the forms of this call alone.
        m_prompt.loginsShown.clear();
        m_prompt.logins.push_back({"", ""});
        EXPECT_FALSE(users.Login(c.number));
        ASSERT_EQ(m_prompt.loginsShown.size(), 1u);
        EXPECT_EQ(m_prompt.loginsShown[0].names, (std::vector<std::string>{"Administrator", "Default User", "Boss"}));
        EXPECT_EQ(m_prompt.loginsShown[0].selected, c.preselected) << c.number;
        EXPECT_EQ(users.Current().number, 4) << "a cancelled login logs out";
    }
}

TEST_F(LoginTest, AnAdministratorWithoutPasswordMustSetOneAtOnce)
{
    UserManagement& users = Start();
    // The missing value stands for a cancelled password dialog. The login then fails and leaves
    // user 4 current, although the empty password matched.
    m_prompt.passwords.push_back(std::nullopt);
    EXPECT_FALSE(LoginAs("Administrator", ""));
    EXPECT_EQ(users.Current().number, 4);
    EXPECT_EQ(m_prompt.passwordAllowEmpty, std::vector<bool>{false});

    m_prompt.passwords.push_back("");
    EXPECT_FALSE(LoginAs("Administrator", "")) << "an empty answer is no password";

    m_prompt.passwords.push_back("s3cret");
    ASSERT_TRUE(LoginAs("Administrator", ""));
    EXPECT_EQ(users.GetStatusText(), "User: Administrator (Admin)");
    EXPECT_EQ(Stored("LastUser"), "2");

    // Starting again reads the file, which proves the new password was stored: the empty one no
    // longer works, and no further password dialog is asked for.
    Start();
    EXPECT_FALSE(LoginAs("Administrator", ""));
    EXPECT_TRUE(LoginAs("Administrator", "s3cret"));
    EXPECT_EQ(m_prompt.unexpected, 0);
}

TEST_F(LoginTest, AWrongPasswordCountsLogsOutAndMakesTheUserWait)
{
    PasswordHasher hasher(1);
    WriteFile("User_00=" + encryptions::Scramble(UserLine(6, 3, "Op", hasher.Hash("right"))) + "\n");
    UserManagement& users = Start();
    // All three tries can run without moving the clock because one or two failures impose no wait;
    // the third is the first that does.
    for (int fails = 1; fails <= 3; ++fails) {
        m_prompt.messages.clear();
        EXPECT_FALSE(LoginAs("Op", "wrong"));
        // User 6 sits at index 5, since the list starts with the built-in users 1 to 5.
        EXPECT_EQ(users.Users()[5].failCount, fails);
        EXPECT_EQ(users.Current().number, 4);
        EXPECT_EQ(m_prompt.messages, std::vector<std::string>{WrongPassword});
        // The count is written to the file after each failure, so a restart does not clear it.
        EXPECT_EQ(StoredUserLines()[5], UserLine(6, 3, "Op", users.Users()[5].password, fails));
    }
    // The fourth try comes too soon: refused without checking, not counted.
    m_prompt.messages.clear();
    const int busyBefore = m_prompt.busyCalls;
    // The correct password is used on purpose: during the wait even that is refused. An unchanged
    // busy count shows that no password check was started, and the fail count stays at 3.
    EXPECT_FALSE(LoginAs("Op", "right"));
    EXPECT_EQ(m_prompt.busyCalls, busyBefore);
    ASSERT_EQ(m_prompt.messages.size(), 1u);
    EXPECT_NE(m_prompt.messages[0].find("wait 1 seconds"), std::string::npos) << m_prompt.messages[0];
    EXPECT_EQ(users.Users()[5].failCount, 3);

    // Exactly one second is enough, so the end of the wait is inclusive. Success sets the count
    // back to 0 both in memory and in the file.
    m_clock.AdvanceMicros(1000000);
    EXPECT_TRUE(LoginAs("Op", "right"));
    EXPECT_EQ(users.Users()[5].failCount, 0);
    EXPECT_EQ(users.Current().name, "Op");
    EXPECT_EQ(m_prompt.busyCalls, busyBefore + 1);
    EXPECT_EQ(StoredUserLines()[5], UserLine(6, 3, "Op", users.Users()[5].password, 0));
}

TEST_F(LoginTest, FailuresCountedBeforeARestartStillMakeTheUserWait)
{
    PasswordHasher hasher(1);
    // Five stored failures mean a wait of 4 seconds, counted here from the start of the program.
    // The refused tries in between neither lengthen it nor start it again: it ends at 3999999 + 1
    // microseconds.
    WriteFile("User_00=" + encryptions::Scramble(UserLine(6, 3, "Op", hasher.Hash("right"), 5)) + "\n");
    Start();
    EXPECT_FALSE(LoginAs("Op", "right"));
    m_clock.AdvanceMicros(3999999);
    EXPECT_FALSE(LoginAs("Op", "right"));
    m_clock.AdvanceMicros(1);
    EXPECT_TRUE(LoginAs("Op", "right"));
}

TEST(LoginThrottleTest, WaitDoublesFromTheThirdFailureUpToFiveMinutes)
{
    // From the third failure on the wait is 1 second doubled for each further one, so 11 failures
    // give 2^8 = 256 seconds. Twelve would give 512 and are capped at 300. The case of 1000 makes
    // sure the doubling cannot overflow for large counts.
    const std::pair<int, int64_t> cases[] = {{0, 0},       {2, 0},          {3, 1000000},    {4, 2000000},
                                             {5, 4000000}, {11, 256000000}, {12, 300000000}, {1000, 300000000}};
    for (const auto& [fails, wait] : cases)
        EXPECT_EQ(LoginThrottle::WaitMicros(fails), wait) << fails;
}

TEST_F(LoginTest, StatusTextNamesTheCurrentUserAndItsLevel)
{
    PasswordHasher hasher(1);
    WriteFile("User_00=" + encryptions::Scramble(UserLine(6, 2, "Boss", hasher.Hash("b"))) +
              "\nUser_01=" + encryptions::Scramble(UserLine(7, 3, "Worker", hasher.Hash("w"))) +
              "\nUser_02=" + encryptions::Scramble(UserLine(8, 1, "Root", hasher.Hash("r"))) + "\n");
    UserManagement& users = Start();
    // Level 1 adds "(Superuser)", level 2 "(Admin)", and level 3 adds nothing. The cases share one
    // session, and the last one fails on purpose to show that a wrong password also ends the login
    // before it.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"Boss", "b", "User: Boss (Admin)"},
        {"Worker", "w", "User: Worker"},
        {"Root", "r", "User: Root (Superuser)"},
        {"Worker", "bad", "User logged out"},
    };
    for (const auto& [name, password, text] : cases) {
        LoginAs(name, password);
        EXPECT_EQ(users.GetStatusText(), text) << name;
    }
}

} // namespace
