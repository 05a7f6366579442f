/*
 * Checks which right each machine action asks for and how the gate answers. ActionRights works
 * through two callbacks, one that looks up a right and one that tells the operator of a refusal;
 * built without them it permits everything. All three tests draw on the same list of ids.
 */
#include "mainwindow/ActionRights.h"
#include "users/UserTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Every right the actions ask for, by the axis, output or action it guards.
std::vector<int> AskedRights()
{
    std::vector<int> ids{ActionRights::ExecuteProgram, ActionRights::Mdi,        ActionRights::StartMacros,
                         ActionRights::ToolChange,     ActionRights::MoveToPark, ActionRights::MoveToZero,
                         ActionRights::ChangeOffsets,  ActionRights::Jog,        ActionRights::Homing};
    // Runs one step past both ends of the axis range, so the ids used for an invalid axis are
    // covered too.
    for (int axis = -1; axis <= ActionRights::NumAxes; ++axis) {
        ids.push_back(ActionRights::JogAxis(axis));
        ids.push_back(ActionRights::HomingAxis(axis));
    }
    for (int m : {3, 4, 7, 8, 9})
        ids.push_back(ActionRights::OutputOf(m));
    return ids;
}

TEST(ActionRightsTest, AxesAndOutputsMapToTheirOwnRowsOfTheRightsTree)
{
    struct Case {
        int asked, expected;
    };
    // An axis adds (axis + 1) * 100 to its group's id, so jogging axis 2 gives 11010300, and an
    // axis out of range gets the id of the group itself. Outputs 7 and 8 do not follow numeric
    // order.
    const Case cases[] = {
        {ActionRights::JogAxis(0), 11010100},     {ActionRights::JogAxis(2), 11010300},
        {ActionRights::JogAxis(8), 11010900},     {ActionRights::JogAxis(9), 11010000},
        {ActionRights::JogAxis(-1), 11010000},    {ActionRights::HomingAxis(1), 11020200},
        {ActionRights::HomingAxis(-1), 11020000}, {ActionRights::HomingAxis(9), 11020000},
        {ActionRights::OutputOf(3), 11060100},    {ActionRights::OutputOf(4), 11060200},
        {ActionRights::OutputOf(7), 11060400},    {ActionRights::OutputOf(8), 11060300},
        {ActionRights::OutputOf(9), 11060500},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.asked, c.expected);
    const RightsTree& tree = RightsTree::Standard();
    for (int id : AskedRights())
        EXPECT_GE(tree.IndexOf(id), 0) << id << " is a row the user dialog can grant";
}

class ActionRightsUsersTest : public UserFixture {};

// The gate over the real user manager: logged out, every action that moves
// or switches the machine is refused and the operator told each time;
// "Default User" holds them all silently.
TEST_F(ActionRightsUsersTest, LoggedOutIsRefusedEveryMoveAndTheDefaultUserNone)
{
    UserManagement& users = Start();
    std::vector<std::string> told;
    // Passing true makes the user manager answer without a message of its own, which the check on
    // the prompt at the end relies on.
    const ActionRights rights([&users](int id) { return users.CheckRight(id, true); },
                              [&told](const std::string& text) { told.push_back(text); });
    const std::vector<int> asked = AskedRights();
    for (int id : asked)
        EXPECT_TRUE(rights.Permits(id)) << id;
    EXPECT_TRUE(told.empty());

    users.Logout();
    ASSERT_EQ(users.Current().level, 4);
    for (int id : asked) {
        // Holds only answers while Permits also tells the operator, so calling both still leaves
        // one notice per id. Ids that occur twice in the list are told twice.
        EXPECT_FALSE(rights.Holds(id)) << id;
        EXPECT_FALSE(rights.Permits(id)) << id;
    }
    ASSERT_EQ(told.size(), asked.size()) << "one notice per refused action";
    EXPECT_EQ(told.front(), ActionRights::RefusalText);
    EXPECT_TRUE(m_prompt.messages.empty()) << "the gate asks silently and tells through its own sink";
}

TEST(ActionRightsTest, WithoutUserManagementEverythingIsPermitted)
{
    const ActionRights open;
    for (int id : AskedRights())
        EXPECT_TRUE(open.Permits(id)) << id;
}

} // namespace
