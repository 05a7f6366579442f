/*
 * Runs delete, rename, copy and password changes on a user list as users of different level and
 * rights, and compares the result, the messages and the users file. The set-up writes a scrambled
 * users file and starts a manager on it. A test then logs in, queues the answers the prompt will
 * give, calls one operation by list index and looks at its effects. Several tests start a second
 * manager on the same folder to prove that a change was saved. Logins and queued answers carry
 * over within a test, so the order of the steps matters.
 */
#include "users/UserTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Compared letter for letter with what the manager reports. It lives as long as the program, so
// the case table below may keep its c_str().
const std::string kNoRightsText =
    "You have no rights for this operation. Please try to login as different user or administrator.";

// Custom users: 6 "Six" (level 3, no password), 7 "Boss" (level 2, "b"),
// 8 "Clerk" (level 3, "c", holding the whole user-management group).
// Boss holds the four groups an administrator has.
class UserOperationsTest : public UserFixture {
protected:
    // The file has to be complete before Start(), because the manager reads it there. Keys count
    // up from 00 without a gap, separately for users and grants.
    void SetUp() override
    {
        UserFixture::SetUp();
        PasswordHasher hasher(1);
        // A user line is number, level, name, password hash and failed logins, so Six becomes
        // "6,3,Six,<hash>,0". A grant is user number and right id: "8,12000000" gives Clerk group
        // 12000000. Clerk's grant takes slot 00 and Boss's four take 01 to 04, which the copy test
        // relies on when it counts slots.
        WriteFile("User_00=" + encryptions::Scramble(UserLine(6, 3, "Six", hasher.Hash(""))) +
                  "\nUser_01=" + encryptions::Scramble(UserLine(7, 2, "Boss", hasher.Hash("b"))) +
                  "\nUser_02=" + encryptions::Scramble(UserLine(8, 3, "Clerk", hasher.Hash("c"))) + "\nSecure_00=" +
                  encryptions::Scramble("8,12000000") + "\nSecure_01=" + encryptions::Scramble("7,10000000") +
                  "\nSecure_02=" + encryptions::Scramble("7,11000000") + "\nSecure_03=" +
                  encryptions::Scramble("7,12000000") + "\nSecure_04=" + encryptions::Scramble("7,13000000") + "\n");
        Start();
    }
    // Fetch it anew after each Start(), which replaces the manager and leaves older references
    // dangling.
    UserManagement& Users() { return *m_users; }
    // Gives the position in the list, not the user number: Clerk has number 8 wherever it stands.
    // Positions can shift after a delete, so look the name up again for each call. Case counts,
    // and an unknown name gives -1.
    int Index(const std::string& name) const
    {
        for (size_t i = 0; i < m_users->Users().size(); ++i)
            if (m_users->Users()[i].name == name)
                return static_cast<int>(i);
        return -1;
    }
};

TEST_F(UserOperationsTest, DeleteRefusesBuiltInUsersTheCurrentUserAndMorePrivilegedOnes)
{
    struct Case {
        const char* as;
        const char* password;
        const char* target;
        // With nullptr the refusal has to be silent, so any message at all fails the case.
        const char* message; // nullptr: none
    };
    const Case cases[] = {
        {"Boss", "b", "Default User", "The default users can\xC2\xB4t be deleted."},
        {"Boss", "b", "Boss", "The actual user can\xC2\xB4t be deleted."},
        {"Six", "", "Boss", kNoRightsText.c_str()},
        {"Clerk", "c", "Boss", nullptr},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(LoginAs(c.as, c.password)) << c.as;
        // Read after the login, so that anything the login itself writes isn't taken for a change
        // made by the refused delete. The messages are cleared here for the same reason.
        const std::string before = ReadFile();
        m_prompt.messages.clear();
        EXPECT_FALSE(Users().DeleteUser(Index(c.target))) << c.as << " " << c.target;
        EXPECT_EQ(m_prompt.messages, c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{})
            << c.as << " " << c.target;
        EXPECT_EQ(ReadFile(), before);
    }
    // Both ends of the range: -1 is what Index() returns for an unknown name, and 99 lies far past
    // the end of the list.
    EXPECT_FALSE(Users().DeleteUser(-1));
    EXPECT_FALSE(Users().DeleteUser(99));
}

TEST_F(UserOperationsTest, DeleteRemovesTheUserWithItsGrantsAndClientAdminComesBack)
{
    ASSERT_TRUE(LoginAs("Boss", "b"));
    ASSERT_TRUE(Users().DeleteUser(Index("Clerk")));
    EXPECT_EQ(Index("Clerk"), -1);
    EXPECT_TRUE(GrantsOf(8).empty());
    // Looks through all five slots filled at set-up, since the remaining grants may move up and a
    // stale entry could be left in any of them.
    for (int k = 0; k < 5; ++k)
        EXPECT_NE(encryptions::Unscramble(Stored("Secure_0" + std::to_string(k))), "8,12000000");
    ASSERT_TRUE(Users().DeleteUser(Index("Client-Admin")));
    EXPECT_EQ(Index("Client-Admin"), -1);
    // A restart restores the deleted Client-Admin at its old position 4, while the custom user
    // Clerk stays deleted.
    Start();
    EXPECT_EQ(Index("Client-Admin"), 4);
    EXPECT_EQ(Index("Clerk"), -1);
}

TEST_F(UserOperationsTest, RenameChecksTheNewName)
{
    ASSERT_TRUE(LoginAs("Clerk", "c"));
    struct Case {
        // nullopt stands for a cancelled prompt, which has to end without a message.
        std::optional<std::string> answer;
        bool renamed;
        const char* message;
    };
    const Case cases[] = {
        {std::nullopt, false, nullptr},
        {"Boss", false, "Username exists already"},
        {"Bad,Name", false, "A user name must not contain commas or control characters."},
        {std::string("Tab\tName"), false, "A user name must not contain commas or control characters."},
        {"six", true, nullptr},
    };
    for (const Case& c : cases) {
        m_prompt.messages.clear();
        m_prompt.names.push_back(c.answer);
        const std::string before = ReadFile();
        // Finds the user under either spelling, because Index() is case-sensitive and the last
        // case changes "Six" to "six".
        const int index = Index("Six") >= 0 ? Index("Six") : Index("six");
        EXPECT_EQ(Users().RenameUser(index), c.renamed);
        EXPECT_EQ(m_prompt.messages, c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
        if (!c.renamed) {
            EXPECT_EQ(ReadFile(), before);
        }
    }
    Start();
    EXPECT_GE(Index("six"), 0) << "the rename was saved";
}

TEST_F(UserOperationsTest, RenameNeedsTheRightAndKeepsMorePrivilegedUsers)
{
    ASSERT_TRUE(LoginAs("Six", ""));
    m_prompt.messages.clear();
    // Without the right, Six can't even rename itself, and is told so. Clerk below has the right
    // but a lower privilege than Boss, and that refusal is silent.
    EXPECT_FALSE(Users().RenameUser(Index("Six")));
    EXPECT_EQ(m_prompt.messages, std::vector<std::string>{kNoRightsText});

    ASSERT_TRUE(LoginAs("Clerk", "c"));
    m_prompt.messages.clear();
    EXPECT_FALSE(Users().RenameUser(Index("Boss")));
    EXPECT_TRUE(m_prompt.messages.empty());

    // The current user's own rename reaches the list, not the status line.
    m_prompt.names.push_back("Chief Clerk");
    ASSERT_TRUE(Users().RenameUser(Index("Clerk")));
    EXPECT_EQ(Users().GetStatusText(), "User: Clerk");
    EXPECT_EQ(m_prompt.unexpected, 0);
}

TEST_F(UserOperationsTest, CopyTakesLevelAndRightsAndAsksPrivilegedCopiesForAPassword)
{
    ASSERT_TRUE(LoginAs("Boss", "b"));
    ASSERT_TRUE(Users().CopyUser(Index("User logged out")));
    // Taken by value, as later copies extend the list and could invalidate a reference into it.
    const UserRecord loggedOut = Users().Users().back();
    EXPECT_EQ(loggedOut.name, "User logged out (Copy)");
    EXPECT_EQ(loggedOut.level, 3);
    // One above the highest number in use, which is Clerk's 8.
    EXPECT_EQ(loggedOut.number, 9);
    EXPECT_TRUE(m_prompt.passwordAllowEmpty.empty()) << "no password asked for a plain user";
    EXPECT_EQ(GrantsOf(9), GrantsOf(4));
    EXPECT_TRUE(LoginAs("User logged out (Copy)", ""));

    // The login check above made the copy the current user, so Boss has to log in again before
    // copying an administrator.
    ASSERT_TRUE(LoginAs("Boss", "b"));
    const size_t count = Users().Users().size();
    m_prompt.passwords.push_back(std::nullopt);
    EXPECT_FALSE(Users().CopyUser(Index("Administrator")));
    EXPECT_EQ(Users().Users().size(), count) << "a cancelled password aborts the copy";

    m_prompt.passwords.push_back("copy-pw");
    ASSERT_TRUE(Users().CopyUser(Index("Administrator")));
    // Both administrator copies, the cancelled one included, asked with empty passwords
    // disallowed.
    EXPECT_EQ(m_prompt.passwordAllowEmpty, (std::vector<bool>{false, false}));
    EXPECT_EQ(Users().Users().back().level, 2);
    // The cancelled attempt used up no number: the copies are 9 and 10.
    EXPECT_EQ(GrantsOf(10), (std::vector<int>{10000000, 11000000, 12000000, 13000000}));
    // Stored after Clerk's and Boss's grants and the logged-out copy's ten.
    EXPECT_EQ(encryptions::Unscramble(Stored("Secure_15")), "10,10000000");
    EXPECT_EQ(encryptions::Unscramble(Stored("Secure_18")), "10,13000000");
    EXPECT_TRUE(LoginAs("Administrator (Copy)", "copy-pw"));
}

TEST_F(UserOperationsTest, CopyNumbersFollowTheHighestAndNeverReuseBuiltInNumbers)
{
    ASSERT_TRUE(LoginAs("Boss", "b"));
    ASSERT_TRUE(Users().DeleteUser(Index("Six")));
    ASSERT_TRUE(Users().CopyUser(Index("Default User")));
    // Deleting Six freed number 6, but the copy follows Clerk's 8 and leaves the gap open.
    EXPECT_EQ(Users().Users().back().number, 9);

    // Only built-in users left and Client-Admin gone: the copy still gets 6.
    WriteFile("");
    Start();
    // Queued before the login, so that a password prompt during it finds an answer.
    m_prompt.passwords.push_back("admin-pw");
    ASSERT_TRUE(LoginAs("Administrator", ""));
    ASSERT_TRUE(Users().DeleteUser(Index("Client-Admin")));
    ASSERT_TRUE(Users().CopyUser(Index("Default User")));
    EXPECT_EQ(Users().Users().back().number, 6);
    // After the restart Client-Admin is back at position 4 and the copy is still last, so the two
    // coexist.
    Start();
    EXPECT_EQ(Users().Users().back().name, "Default User (Copy)");
    EXPECT_EQ(Users().Users()[4].name, "Client-Admin");
}

TEST_F(UserOperationsTest, CopyOfAMorePrivilegedUserDoesNothing)
{
    ASSERT_TRUE(LoginAs("Clerk", "c"));
    const size_t count = Users().Users().size();
    m_prompt.messages.clear();
    EXPECT_FALSE(Users().CopyUser(Index("Boss")));
    EXPECT_EQ(Users().Users().size(), count);
    EXPECT_TRUE(m_prompt.messages.empty());
}

TEST_F(UserOperationsTest, ChangePasswordRules)
{
    ASSERT_TRUE(LoginAs("Boss", "b"));
    EXPECT_FALSE(Users().ChangePassword(Index("Superuser")));
    EXPECT_TRUE(m_prompt.passwordAllowEmpty.empty()) << "the superuser's password is never changed";

    m_prompt.passwords.push_back("");
    EXPECT_FALSE(Users().ChangePassword(Index("Boss"))) << "an administrator needs a password";
    // Another user's password leaves the current copy alone; the own one updates it.
    const std::string own = Users().Current().password;
    m_prompt.passwords.push_back("");
    EXPECT_TRUE(Users().ChangePassword(Index("Clerk"))) << "a plain user may have none";
    // One flag per prompt: false for Boss at level 2, true for Clerk at level 3. The Superuser
    // call added none.
    EXPECT_EQ(m_prompt.passwordAllowEmpty, (std::vector<bool>{false, true}));
    EXPECT_EQ(Users().Current().password, own);
    m_prompt.passwords.push_back("new-b");
    ASSERT_TRUE(Users().ChangePassword(Index("Boss")));
    // The current user is held apart from the list, so both places must receive the same new hash.
    EXPECT_EQ(Users().Current().password, Users().Users()[static_cast<size_t>(Index("Boss"))].password);
    EXPECT_NE(Users().Current().password, own);

    Start();
    EXPECT_TRUE(LoginAs("Clerk", ""));
    EXPECT_TRUE(LoginAs("Boss", "new-b"));

    ASSERT_TRUE(LoginAs("Six", ""));
    m_prompt.messages.clear();
    EXPECT_FALSE(Users().ChangePassword(Index("Six")));
    EXPECT_EQ(m_prompt.messages, std::vector<std::string>{kNoRightsText});
    EXPECT_EQ(m_prompt.unexpected, 0);
}

} // namespace
