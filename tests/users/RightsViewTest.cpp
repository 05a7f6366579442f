/*
 * Runs a UserEditSession without any window on top of a user manager that has read a scrambled
 * user file, and checks the checked, partial and disabled marks it gives the nodes of the rights
 * tree. The tests log in through the scripted prompt, open a user by list index, toggle nodes by
 * tree index and read the view back. Edits stay in the session until SaveEditedRights turns them
 * into grants, so the view and HasRightFor may differ in between. List indexes are positions, not
 * user numbers: the built-in users take 0 to 4, so Six (number 6) is at 5 and Boss (number 7) at
 * 6.
 */
#include "users/RightId.h"
#include "users/UserEditSession.h"
#include "users/UserTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Custom users: 6 "Six" (level 3) holding two of the three jog rows it is
// shown with below, 7 "Boss" (level 2, the four groups of an administrator).
class RightsViewTest : public UserFixture {
protected:
    void SetUp() override
    {
        UserFixture::SetUp();
        PasswordHasher hasher(1);
        // A user line holds number, level, name and password hash, a grant line the user number
        // and the right. The text must be on disk before Start reads it.
        WriteFile("User_00=" + encryptions::Scramble(UserLine(6, 3, "Six", hasher.Hash(""))) +
                  "\nUser_01=" + encryptions::Scramble(UserLine(7, 2, "Boss", hasher.Hash("b"))) + "\nSecure_00=" +
                  encryptions::Scramble("6,11010100") + "\nSecure_01=" + encryptions::Scramble("6,11010200") +
                  "\nSecure_02=" + encryptions::Scramble("6,10000000") + "\nSecure_03=" +
                  encryptions::Scramble("7,10000000") + "\nSecure_04=" + encryptions::Scramble("7,11000000") +
                  "\nSecure_05=" + encryptions::Scramble("7,12000000") +
                  "\nSecure_06=" + encryptions::Scramble("7,13000000") + "\n");
        Start();
        // The session works on the manager that Start has set up, so it can only be built after
        // it.
        m_session = std::make_unique<UserEditSession>(*m_users);
    }

    // The view keeps its nodes in the order of the rights tree, so one index serves both. Each
    // call fetches the node anew and thus sees the marks after the latest toggle.
    const RightNode& Node(int id) const { return m_session->View().Nodes()[static_cast<size_t>(NodeIndex(id))]; }
    int NodeIndex(int id) const { return m_users->Tree().IndexOf(id); }
    void Open(int index)
    {
        m_session->FillUserList();
        m_session->SelectUser(index);
    }

    std::unique_ptr<UserEditSession> m_session;
};

// Six is granted 10000000, 11010100 and 11010200. The first covers its whole group, so even
// 10010101 three levels down is checked. The two jog rows leave 11010000 and 11000000 partial, and
// a partial node is not checked at the same time.
TEST_F(RightsViewTest, GrantedGroupsCheckTheirMembersAndLoneMembersMarkTheirAncestors)
{
    ASSERT_TRUE(LoginAs("Boss", "b"));
    Open(5);
    struct Case {
        int id;
        bool checked;
        bool partial;
    };
    const Case cases[] = {
        {10000000, true, false},  {10010101, true, false},  {10060300, true, false}, // the granted group
        {11000000, false, true},  {11010000, false, true},                           // above two of nine jogs
        {11010100, true, false},  {11010300, false, false}, {11020000, false, false},
        {13000000, false, false}, {65312192, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Node(c.id).checked, c.checked) << c.id;
        EXPECT_EQ(Node(c.id).partial, c.partial) << c.id;
        EXPECT_FALSE(Node(c.id).disabled) << c.id;
    }
    EXPECT_TRUE(Node(11010000).hasChildren);
    EXPECT_FALSE(Node(11010100).hasChildren);
    // The digits of 65312192 do not place it in group 13, so this shows that its parent is taken
    // from an explicit entry.
    EXPECT_EQ(Node(65312192).ancestors[1], NodeIndex(13000000));
    // Slot 0 holds index 0, then the ancestors follow from the top group down to the direct
    // parent.
    EXPECT_EQ(Node(10010101).ancestors,
              (std::array<int, 4>{0, NodeIndex(10000000), NodeIndex(10010000), NodeIndex(10010100)}));
}

TEST_F(RightsViewTest, TogglesRecomputeAncestorsAndSaveStoresTheMinimalSet)
{
    ASSERT_TRUE(LoginAs("Boss", "b"));
    Open(5);
    // Grant the remaining jog rows one by one: the group fills up.
    for (int axis = 3; axis <= 9; ++axis) {
        // RightId(11, 1, 3, 0) is 11010300. Rows 1 and 2 are already granted, so axis 9 completes
        // the nine and only then turns the group from partial to checked.
        ASSERT_TRUE(m_session->Toggle(NodeIndex(RightId(11, 1, axis, 0)), true));
        EXPECT_EQ(Node(11010000).checked, axis == 9) << axis;
        EXPECT_EQ(Node(11010000).partial, axis < 9) << axis;
    }
    // Other members of 11000000, such as 11020000, are still not granted.
    EXPECT_TRUE(Node(11000000).partial);
    // The group with its explicitly parented member.
    ASSERT_TRUE(m_session->Toggle(NodeIndex(13000000), true));
    EXPECT_TRUE(Node(65312192).checked);
    ASSERT_TRUE(m_session->Toggle(NodeIndex(65312192), false));
    EXPECT_FALSE(Node(13000000).checked);
    EXPECT_TRUE(Node(13000000).partial);
    // A partial group clicked off withdraws everything below it.
    ASSERT_TRUE(m_session->Toggle(NodeIndex(10000000), false));
    EXPECT_FALSE(Node(10010101).checked);

    EXPECT_TRUE(m_session->IsModified(5));
    // With false the save asks nothing; the answer queue is empty, so a question would have been
    // refused.
    EXPECT_TRUE(m_session->SaveEditedRights(false));
    EXPECT_FALSE(m_session->IsModified(5));
    // The nine jog rows shrink to their group 11010000. Group 13 lost 65312192, so it can't be
    // stored as one grant and is written as its ten other members. 10000000 is gone.
    EXPECT_EQ(GrantsOf(6), (std::vector<int>{11010000, 13010000, 13020000, 13030000, 13040000, 13050000, 13060000,
                                             13070000, 13090000, 13100000, 13110000}));
    EXPECT_EQ(encryptions::Unscramble(Stored("Secure_04")), "6,11010000") << "after Boss's four";
    // Reading the file again proves that the grants were stored and not just held in memory.
    Start();
    EXPECT_TRUE(m_users->HasRightFor(11010000, 6));
    EXPECT_FALSE(m_users->HasRightFor(10000000, 6));
}

TEST_F(RightsViewTest, LeavingAnEditedUserAsksAndNoKeepsTheMark)
{
    ASSERT_TRUE(LoginAs("Boss", "b"));
    Open(5);
    ASSERT_TRUE(m_session->Toggle(NodeIndex(13100000), true));
    m_prompt.answers = {false};
    EXPECT_FALSE(m_session->SaveEditedRights(true));
    EXPECT_TRUE(m_session->IsModified(5));
    EXPECT_FALSE(m_users->HasRightFor(13100000, 6));
    // Going to another user and back reloads the marks from the grants, which drops the refused
    // edit from the view.
    m_session->SelectUser(2);
    m_session->SelectUser(5);
    EXPECT_FALSE(Node(13100000).checked) << "shown from the table again";

    m_prompt.answers = {true};
    // The modified mark outlived the No and the reload, so the question comes a second time.
    EXPECT_TRUE(m_session->SaveEditedRights(true));
    EXPECT_EQ(m_prompt.messages.back(), "Selected user was modified. You want to save the changes?");
    EXPECT_FALSE(m_session->IsModified(5));
    EXPECT_EQ(m_prompt.unexpected, 0);
    // Nothing edited: nothing asked.
    EXPECT_FALSE(m_session->SaveEditedRights(true));
    EXPECT_EQ(m_prompt.unexpected, 0);
}

TEST_F(RightsViewTest, WhoMayEditWhichTree)
{
    struct Case {
        const char* as;
        const char* password;
        int index;
        bool editable;
    };
    const Case cases[] = {
        {"Boss", "b", 5, true},  // a custom user
        {"Boss", "b", 2, false}, // built-in users only for the superuser
        {"Six", "", 6, false},   // no right to edit users
        {"Boss", "b", 6, true},  // own tree
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(LoginAs(c.as, c.password));
        Open(c.index);
        EXPECT_EQ(!Node(11000000).disabled, c.editable) << c.as << " " << c.index;
        // Toggle reports whether the edit is permitted, not whether a mark changed: Boss already
        // holds 11000000, yet his own tree returns true.
        EXPECT_EQ(m_session->Toggle(NodeIndex(11000000), true), c.editable) << c.as << " " << c.index;
    }
}

TEST_F(RightsViewTest, AMorePrivilegedUsersTreeStaysLockedAlsoWhenTheRightIsHeld)
{
    // Six gets the right to edit users, but Boss ranks above Six.
    ASSERT_TRUE(LoginAs("Boss", "b"));
    Open(5);
    // 12040000 is the right that lets Six edit users, so it must be saved before Six logs in.
    ASSERT_TRUE(m_session->Toggle(NodeIndex(12040000), true));
    ASSERT_TRUE(m_session->SaveEditedRights(false));
    ASSERT_TRUE(LoginAs("Six", ""));
    // A smaller level number ranks higher: Boss has 2, Six has 3.
    Open(6);
    EXPECT_TRUE(Node(10000000).disabled);
    EXPECT_FALSE(m_session->Toggle(NodeIndex(10000000), true));

    // A view opened while allowed is checked again on toggle and on save.
    Open(5);
    ASSERT_FALSE(Node(12040000).disabled);
    ASSERT_TRUE(m_session->Toggle(NodeIndex(12040000), false)); // drops the right in the view only
    // The view stays open while its user logs out, so the calls below must be refused by the login
    // of that moment and not by the state at opening.
    m_users->Logout();
    EXPECT_FALSE(m_session->Toggle(NodeIndex(12040000), true));
    EXPECT_FALSE(m_session->SaveEditedRights(false));
    EXPECT_TRUE(m_users->HasRightFor(12040000, 6));
}

TEST_F(RightsViewTest, UserButtonsFollowTheRightsAndTheOwnLine)
{
    struct Case {
        const char* as;
        const char* password;
        int index;
        UserEditSession::Buttons expected;
    };
    using B = UserEditSession::Buttons;
    const Case cases[] = {
        {"Boss", "b", 2, B{true, false, true, false}},  // built-in
        {"Boss", "b", 5, B{true, true, true, true}},    // custom
        {"Six", "", 5, B{true, true, false, false}},    // own line without rights
        {"Six", "", 6, B{false, false, false, false}},  // another without rights
        {"Six", "", -1, B{false, false, false, false}}, // no selection
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(LoginAs(c.as, c.password));
        // No user is opened first: the buttons depend on the login and on the index passed in. Six
        // may change the password and name of his own line without holding a right.
        const B got = m_session->ButtonsFor(c.index);
        EXPECT_EQ(got.changePassword, c.expected.changePassword) << c.as << " " << c.index;
        EXPECT_EQ(got.rename, c.expected.rename) << c.as << " " << c.index;
        EXPECT_EQ(got.copy, c.expected.copy) << c.as << " " << c.index;
        EXPECT_EQ(got.remove, c.expected.remove) << c.as << " " << c.index;
    }
}

} // namespace
