/*
 * Checks how questions about network access and hardware are decided, with callbacks in place of
 * dialogs. A Questions struct carries the callbacks, and ModulePrompts turns their results, or
 * their absence, into a decision. Demo mode is kept in the general settings, which the fixture
 * edits through AppContext and the tests read back through TheGeneralSettings().
 */
#include "mainwindow/ModulePrompts.h"

#include "app/AppContext.h"
#include "io/IoMapping.h"
#include "mainwindow/ConnectionLoop.h"
#include "parameters/GeneralSettings.h"
#include "parameters/SettingsStore.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class ModulePromptsTest : public ::testing::Test {
protected:
    void UseDemoMode(int mode)
    {
        m_context.Settings().EditGeneralSettings([mode](GeneralSettings& g) { g.DemoMode = mode; });
    }

    AppContext m_context;
    IoMapping m_mapping; // no modules listed: nothing answers
    std::vector<std::string> m_asked;
};

TEST_F(ModulePromptsTest, MissingPacketAccessAsksDemoOrQuitWithTheReason)
{
    ModulePrompts::Questions q;
    // The check reports failure by its return value and the reason through the out string, which
    // must reach networkProblem unchanged.
    q.packetAccess = [](std::string* why) {
        *why = "no raw sockets";
        return false;
    };
    q.networkProblem = [this](const std::string& why) {
        m_asked.push_back(why);
        return ConnectionPrompts::Quit;
    };
    ModulePrompts prompts(m_mapping, m_context.Settings(), q);
    EXPECT_EQ(prompts.CheckNetworkProblem(), ConnectionPrompts::Quit);
    EXPECT_EQ(m_asked, std::vector<std::string>{"no raw sockets"});
    // Without a question the machine can only be simulated.
    q.networkProblem = nullptr;
    ModulePrompts unanswered(m_mapping, m_context.Settings(), q);
    EXPECT_EQ(unanswered.CheckNetworkProblem(), ConnectionPrompts::RunDemo);
}

TEST_F(ModulePromptsTest, WorkingPacketAccessIsNoProblemAndAsksNothing)
{
    ModulePrompts::Questions q;
    q.packetAccess = [](std::string*) { return true; };
    q.networkProblem = [this](const std::string& why) {
        m_asked.push_back(why);
        return ConnectionPrompts::Quit;
    };
    ModulePrompts prompts(m_mapping, m_context.Settings(), q);
    EXPECT_EQ(prompts.CheckNetworkProblem(), ConnectionPrompts::NoProblem);
    EXPECT_TRUE(m_asked.empty());
}

TEST_F(ModulePromptsTest, DemoModeIsTheSettingAndAChoiceChangesIt)
{
    UseDemoMode(3);
    // No callbacks are given: reading and storing the mode needs none of them.
    ModulePrompts prompts(m_mapping, m_context.Settings(), {});
    EXPECT_EQ(prompts.GetDemoMode(), 3);
    prompts.SetDemoMode(1);
    EXPECT_EQ(TheGeneralSettings()->DemoMode, 1);
    EXPECT_TRUE(TheGeneralSettings()->IsDemoMode());
}

TEST_F(ModulePromptsTest, WithoutModulesTheLoopFallsBackToDemoMode)
{
    // Hardware wanted, nothing answers and no one to ask: demo mode is stored.
    UseDemoMode(2);
    int dialogs = 0;
    ModulePrompts::Questions q;
    q.hardwareDialog = [&dialogs] { ++dialogs; };
    ModulePrompts prompts(m_mapping, m_context.Settings(), q);
    // m_mapping lists no modules, so none count as open.
    EXPECT_EQ(prompts.CheckModulesOpen(), 0);
    // The loop itself turns the stored mode from 2 to 1 and ends as Decided; hardwareDialog is set
    // but must not be called on this path.
    EXPECT_EQ(ConnectionLoop::Run(prompts, true), ConnectionLoop::Result::Decided);
    EXPECT_EQ(TheGeneralSettings()->DemoMode, 1);
    EXPECT_EQ(dialogs, 0);
}

} // namespace
