/*
 * Sends key events through the filter to the hotkey table and reads back from a recording host
 * which actions ran. The verdict tells whether the key was used up or goes on to the windows, and
 * the tests check it apart from the action, since a key can do both.
 */
#include "app/HotkeyTableTarget.h"
#include "app/KeyFilter.h"
#include "hotkeys/HotkeyTestDoubles.h"
#include "hotkeys/Hotkeys.h"

#include <gtest/gtest.h>

using namespace hktest;

namespace {

using T = HotkeyTarget::Transition;
using V = KeyFilter::Verdict;

class HotkeyTableTargetTest : public ::testing::Test {
protected:
    RecordingHost m_host;
    ScriptedPrompt m_prompt;
    FixedJogSettings m_settings;
    // Members are built in the order declared: the table takes the prompt and settings, and the
    // target takes the table, so each must come after what it refers to.
    Hotkeys m_table{m_prompt, m_settings};
    bool m_working = false;
    // The lambda reads m_working at the time of the call, so a test can change it after
    // construction.
    HotkeyTableTarget m_target{m_table, [this] { return m_working; }};
    KeyFilter m_filter;

    void SetUp() override
    {
        m_table.SetFrame(&m_host);
        m_filter.SetTarget(&m_target);
    }

    int Action(const std::string& name) const { return ActionNamed(m_table, name); }
};

} // namespace

TEST_F(HotkeyTableTargetTest, CtrlJAndJRunTheirOwnActions)
{
    const int ctrl = kModCtrl;
    // Both bindings carry the same key and label; the modifier alone tells them apart.
    m_table.AssignKey(Action("Feed hold"), HotkeyBinding::Keyboard('J', ctrl, "\"J\""));
    m_table.AssignKey(Action("Feed resume"), HotkeyBinding::Keyboard('J', 0, "\"J\""));

    EXPECT_EQ(m_filter.Filter({T::Down, 'J', false, ctrl}), V::Handled);
    EXPECT_EQ(m_filter.Filter({T::Up, 'J', false, ctrl}), V::Handled);
    EXPECT_EQ(m_filter.Filter({T::Down, 'J', false}), V::Handled);
    // Three events give two actions, as the key release is handled without running one.
    EXPECT_EQ(m_host.Take(), (std::vector<std::string>{"FeedHoldOrAbort", "FeedResume"}));

    EXPECT_EQ(m_filter.Filter({T::Down, 'K', false, ctrl}), V::PassOn) << "an unbound key goes to the windows";
    m_table.SetEnabled(false);
    EXPECT_EQ(m_filter.Filter({T::Down, 'J', false, ctrl}), V::PassOn);
    EXPECT_TRUE(m_host.Take().empty());
}

// Esc bound to Stop in a box the window paused the table for: the table's
// Stop runs while the window says the machine works, never when it is idle.
TEST_F(HotkeyTableTargetTest, EscInABoxRunsTheTablesStopOnlyWhileTheMachineWorks)
{
    m_table.AssignKey(Action("Stop program"), HotkeyBinding::Keyboard(KeyFilter::KeyEscape, 0, "Escape"));
    m_table.SetEnabled(false);
    for (const bool working : {false, true}) {
        m_working = working;
        // The verdict is PassOn even when Stop runs, so the box still gets its Esc.
        EXPECT_EQ(m_filter.Filter({T::Down, KeyFilter::KeyEscape, false, 0, true}), V::PassOn);
        EXPECT_EQ(m_filter.Filter({T::Up, KeyFilter::KeyEscape, false, 0, true}), V::PassOn);
        // One entry for a press and release shows that Stop runs once, not on both.
        EXPECT_EQ(m_host.Take(), working ? std::vector<std::string>{"OnStopButton"} : std::vector<std::string>{})
            << working;
    }
}
