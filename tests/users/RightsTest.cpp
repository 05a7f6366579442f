/*
 * Checks the shape of the rights tree and the answers UserManagement gives from it. A right can be
 * held through a group row further up the tree, so the answers depend on the parent links as well
 * as on the id. The fixture writes a user file, starts the user management and logs in through the
 * scripted dialogs. Extra grants come from scrambled "Secure_" lines that hold a user number and a
 * right id.
 */
#include "users/RightId.h"
#include "users/RightsTree.h"
#include "users/UserTestSupport.h"

#include <gtest/gtest.h>

namespace {

const std::string NoRights =
    "You have no rights for this operation. Please try to login as different user or administrator.";

TEST(RightsTreeTest, EveryRowHangsUnderAnEarlierRowOfTheNextHigherDepth)
{
    const RightsTree& tree = RightsTree::Standard();
    const auto& rows = tree.Definitions();
    // The fixed count must be updated whenever a right is added or removed.
    ASSERT_EQ(rows.size(), 102u);
    EXPECT_EQ(rows[0].id, 0);
    EXPECT_EQ(tree.ParentIndex(0), -1);
    // Since each parent lies at a smaller index, climbing from a row must end at row 0 and cannot
    // run in a circle.
    for (size_t i = 1; i < rows.size(); ++i) {
        const int parent = tree.ParentIndex(static_cast<int>(i));
        ASSERT_GE(parent, 0) << rows[i].id;
        EXPECT_LT(parent, static_cast<int>(i)) << rows[i].id;
        EXPECT_EQ(rows[i].depth, rows[static_cast<size_t>(parent)].depth + 1) << rows[i].id;
        EXPECT_EQ(tree.IndexOf(rows[i].id), static_cast<int>(i)) << "ids are unique";
    }
    // This id does not show its group in its digits: its parent is group 13, although the id
    // starts with 65. The link can only come from the row's position in the tree.
    const int offsets = tree.IndexOf(65312192);
    ASSERT_GE(offsets, 0);
    EXPECT_EQ(rows[static_cast<size_t>(tree.ParentIndex(offsets))].id, RightId(13, 0, 0, 0));
    EXPECT_EQ(rows[static_cast<size_t>(offsets)].depth, 2);
    EXPECT_EQ(rows[static_cast<size_t>(tree.IndexOf(10010101))].depth, 4);
}

class CheckRightTest : public UserFixture {
protected:
    void SetUp() override
    {
        UserFixture::SetUp();
        // A custom account of the top level stands in for the superuser,
        // which is never offered at login.
        PasswordHasher hasher(1);
        // The text is kept in a member so that a test can write the same file again before each
        // case.
        m_fixture = "User_00=" + encryptions::Scramble(UserLine(6, 1, "Chief", hasher.Hash("top"))) + "\n";
        WriteFile(m_fixture);
        Start();
    }

    // Makes the named user current.
    void Become(const std::string& who)
    {
        // "Default User" needs no branch because Start() already leaves that user current; the
        // check at the end confirms it.
        if (who == "User logged out") {
            m_users->Logout();
        } else if (who == "Administrator") {
            m_prompt.passwords.push_back("admin-pw"); // the first login must set one
            ASSERT_TRUE(LoginAs("Administrator", ""));
        } else if (who == "Chief") {
            ASSERT_TRUE(LoginAs("Chief", "top"));
        }
        // A fatal failure in here leaves only this helper, not the test that called it.
        ASSERT_EQ(m_users->Current().name, who);
    }

    std::string m_fixture;
};

TEST_F(CheckRightTest, AnswersPerUserAndIdThroughTheTreeAndThePositions)
{
    struct Case {
        const char* user;
        int id;
        bool allowed;
    };
    // Two ids tell the users apart: 13100000 is held by the Administrator but not by the Default
    // User, and 11030000 by the Default User but not when logged out. Id 0 is refused to all but
    // Chief, whose top level is allowed 77777777 as well.
    const Case cases[] = {
        {"Administrator", 0, false},
        {"Administrator", 10010101, true},
        {"Administrator", 10010800, true},
        {"Administrator", 11030000, true},
        {"Administrator", 13100000, true},
        {"Administrator", 65312192, true},
        {"Default User", 0, false},
        {"Default User", 10010101, true},
        {"Default User", 10010800, true},
        {"Default User", 11030000, true},
        {"Default User", 13100000, false},
        {"Default User", 65312192, true},
        {"User logged out", 0, false},
        {"User logged out", 10010101, true},
        {"User logged out", 10010800, true},
        {"User logged out", 11030000, false},
        {"User logged out", 13100000, false},
        {"User logged out", 65312192, false},
        {"Chief", 0, true},
        {"Chief", 10010101, true},
        {"Chief", 10010800, true},
        {"Chief", 11030000, true},
        {"Chief", 13100000, true},
        {"Chief", 65312192, true},
        {"Chief", 77777777, true},
    };
    for (const Case& c : cases) {
        // The file is restored for each case because logging in as Administrator stores a
        // password, and the next login with an empty one would then fail.
        WriteFile(m_fixture);
        Start();
        Become(c.user);
        m_prompt.messages.clear();
        // The silent call comes first, so the messages are still empty when the second call has to
        // add exactly one for a refused right.
        EXPECT_EQ(m_users->CheckRight(c.id, true), c.allowed) << c.user << " " << c.id;
        EXPECT_TRUE(m_prompt.messages.empty()) << "silent";
        EXPECT_EQ(m_users->CheckRight(c.id, false), c.allowed) << c.user << " " << c.id;
        if (c.allowed) {
            EXPECT_TRUE(m_prompt.messages.empty());
        } else {
            ASSERT_EQ(m_prompt.messages.size(), 1u);
            EXPECT_EQ(m_prompt.messages[0], c.id == 0 ? "Function not supported." : NoRights);
        }
    }
}

TEST_F(CheckRightTest, TheClientAdminHoldsTheOddlyNumberedRowThroughItsGroup)
{
    EXPECT_TRUE(m_users->Holds(5, 65312192));
    EXPECT_TRUE(m_users->Holds(2, 65312192));
    EXPECT_FALSE(m_users->Holds(4, 65312192));
    // Held only through the group row, never through a prefix of its own digits.
    EXPECT_FALSE(m_users->HasRightFor(65000000, 2));
}

TEST_F(CheckRightTest, StoredGrantsOfBuiltInUsersAreIgnored)
{
    // Each entry is "user number,right id". User 3 is built in, so its line is ignored, while user
    // 6 keeps the grant even though this file has no user line for it.
    WriteFile("Secure_00=" + encryptions::Scramble("3,13100000") +
              "\nSecure_01=" + encryptions::Scramble("6,13100000") + "\n");
    Start();
    EXPECT_FALSE(m_users->HasRightFor(13100000, 3));
    EXPECT_TRUE(m_users->HasRightFor(13100000, 6));
    EXPECT_FALSE(m_users->CheckRight(13100000, true));
    // Only the custom user's grant is written back.
    m_users->SaveConfig();
    EXPECT_EQ(encryptions::Unscramble(Stored("Secure_00")), "6,13100000");
    EXPECT_EQ(Stored("Secure_01"), "");
}

TEST_F(CheckRightTest, ADamagedGrantIsSkippedAndLaterOnesRead)
{
    // The damaged entry sits between two good ones, so reading must go on to the next index
    // instead of stopping at the first that cannot be decoded.
    WriteFile("Secure_00=" + encryptions::Scramble("7,13100000") +
              "\nSecure_01=garbage\nSecure_02=" + encryptions::Scramble("7,11030000") + "\n");
    Start();
    EXPECT_TRUE(m_users->HasRightFor(13100000, 7));
    EXPECT_TRUE(m_users->HasRightFor(11030000, 7));
}

} // namespace
