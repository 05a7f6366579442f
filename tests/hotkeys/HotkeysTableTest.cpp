/*
 * Exercises the hotkey table in memory: lookup, assignment, removal and the creation of the hand
 * wheel. The rule behind most tests is that one key belongs to one action, so assigning it
 * elsewhere needs a Yes from the scripted prompt. Hand-wheel tests first give the table a factory
 * and an input source, then assign keys and watch how often the factory is called. Results are
 * read back through the table's public queries.
 */
#include "HotkeyTestDoubles.h"
#include "hotkeys/Hotkeys.h"

#include <gtest/gtest.h>

using namespace hktest;

namespace {

class HotkeysTableTest : public ::testing::Test {
protected:
    RecordingHost m_host;
    ScriptedPrompt m_prompt;
    FixedJogSettings m_settings;
    Hotkeys m_table{m_prompt, m_settings};

    void SetUp() override { m_table.SetFrame(&m_host); }

    // Collects an action's bindings in list order by counting up until GetBinding returns false.
    // Order matters, since several tests compare positions.
    std::vector<HotkeyBinding> Bindings(int action) const
    {
        std::vector<HotkeyBinding> out;
        HotkeyBinding b;
        for (int i = 0; m_table.GetBinding(action, i, b); ++i)
            out.push_back(b);
        return out;
    }
};

constexpr int kF5 = 344;
constexpr int kJ = 'J';

} // namespace

TEST_F(HotkeysTableTest, FindBindingMatchesKindAndIdentityOnly)
{
    m_table.AssignKey(3, HotkeyBinding::Keyboard(kF5, 0, "F5"));
    m_table.AssignKey(4, HotkeyBinding::Keyboard(kF5, kModCtrl, "F5"));
    m_table.AssignKey(6, HotkeyBinding::Keyboard(kJ, kModCtrl, "J"));
    m_table.AssignKey(8, HotkeyBinding::Hardware(12));
    m_table.AssignKey(9, HotkeyBinding::Remote(12));
    m_table.AssignKey(50, HotkeyBinding::FunctionButton(2));
    // A kind that none of the factory functions used here produces, with the same key number as
    // the function button on action 50. Looking it up must find neither itself nor that button.
    HotkeyBinding odd;
    odd.m_type = 7;
    odd.m_key = 2;
    m_table.AssignKey(11, odd);

    struct Case {
        HotkeyBinding key;
        int action; // -1: no match
    };
    // Modifiers must match exactly: Ctrl+J is bound, but J alone and Ctrl+Shift+J find nothing.
    // The text is ignored. The number 12 leads to action 8 as a hardware input, to 9 as a remote
    // key and nowhere as a function button, so the kinds do not mix.
    const std::vector<Case> cases = {
        {HotkeyBinding::Keyboard(kF5, 0), 3},
        {HotkeyBinding::Keyboard(kF5, kModCtrl), 4},
        {HotkeyBinding::Keyboard(kF5, 0, "other text"), 3},
        {HotkeyBinding::Keyboard(kF5, kModShift), -1},
        {HotkeyBinding::Keyboard(kJ, 0), -1},
        {HotkeyBinding::Keyboard(kJ, kModCtrl | kModShift), -1},
        {HotkeyBinding::Hardware(12), 8},
        {HotkeyBinding::Remote(12), 9},
        {HotkeyBinding::FunctionButton(12), -1},
        {HotkeyBinding::FunctionButton(2), 50},
        {odd, -1},
    };
    for (const Case& c : cases) {
        int action = -1;
        int index = -1;
        const bool found = m_table.FindBinding(c.key, action, index);
        // Turns "not found" into -1 itself, so the check does not depend on what a failed lookup
        // leaves in the output variables.
        EXPECT_EQ(found ? action : -1, c.action) << "type " << c.key.m_type << " code " << c.key.m_code;
    }
    EXPECT_EQ(m_table.FindFunctionButtonAction(2), 50);
    EXPECT_EQ(m_table.FindFunctionButtonAction(3), -1);
}

TEST_F(HotkeysTableTest, SameKeyTwiceOnOneActionKeepsOneBindingSilently)
{
    EXPECT_TRUE(m_table.AssignKey(5, HotkeyBinding::Keyboard(kF5, 0, "F5")));
    // Only the text differs, so this is the same key: the call succeeds, adds nothing and asks
    // nothing.
    EXPECT_TRUE(m_table.AssignKey(5, HotkeyBinding::Keyboard(kF5, 0, "again")));
    EXPECT_EQ(Bindings(5).size(), 1u);
    EXPECT_TRUE(m_prompt.questions.empty());
}

TEST_F(HotkeysTableTest, ReassigningAKeyAsksAndMovesItOnlyOnYes)
{
    m_table.AssignKey(5, HotkeyBinding::Keyboard(kF5, 0, "F5"));
    // Gives the target a binding of its own, so that the end of the test can show the moved key
    // being appended after it.
    m_table.AssignKey(7, HotkeyBinding::Hardware(3));

    m_prompt.answers = {false};
    EXPECT_FALSE(m_table.AssignKey(7, HotkeyBinding::Keyboard(kF5, 0, "F5")));
    // Must stop the test on failure, because the next line reads the first question.
    ASSERT_EQ(m_prompt.questions.size(), 1u);
    EXPECT_EQ(m_prompt.questions[0], "Re-assign hotkeys|This hotkey is already being used by Jog Z-(5).\nDo you want "
                                     "to clear the existing assignment and assign to this function?\nNew "
                                     "function(7): Jog 4-");
    // After No, both actions keep exactly what they had.
    EXPECT_EQ(Bindings(5).size(), 1u);
    EXPECT_EQ(Bindings(7).size(), 1u);

    m_prompt.answers = {true};
    EXPECT_TRUE(m_table.AssignKey(7, HotkeyBinding::Keyboard(kF5, 0, "F5")));
    // After Yes the key has left action 5, which had no other binding.
    EXPECT_FALSE(m_table.HasBinding(5));
    const auto moved = Bindings(7);
    ASSERT_EQ(moved.size(), 2u);
    EXPECT_EQ(moved[0], HotkeyBinding::Hardware(3));
    EXPECT_EQ(moved[1], HotkeyBinding::Keyboard(kF5, 0, "F5"));
}

TEST_F(HotkeysTableTest, FunctionButtonRefusedForMovingActions)
{
    EXPECT_FALSE(m_table.AssignKey(0, HotkeyBinding::FunctionButton(1)));  // Jog X+
    EXPECT_FALSE(m_table.AssignKey(96, HotkeyBinding::FunctionButton(1))); // Start program
    // A refusal must also leave nothing behind in the table.
    EXPECT_FALSE(m_table.HasBinding(0));
    EXPECT_TRUE(m_table.AssignKey(48, HotkeyBinding::FunctionButton(1))); // Feed hold
    EXPECT_EQ(m_table.FindFunctionButtonAction(1), 48);
}

TEST_F(HotkeysTableTest, UserMacroLabelIsTheMacroTitle)
{
    m_host.macroTitles[2] = "Probe corner";
    m_host.macroTitles[10] = "Clean nozzle";
    EXPECT_EQ(m_table.GetActionLabel(100), "Probe corner");
    EXPECT_EQ(m_table.GetActionLabel(120), "Clean nozzle");
    EXPECT_EQ(m_table.GetActionLabel(48), "Feed hold");
    // The host has no title for this macro, so the label is empty rather than a substitute text.
    EXPECT_EQ(m_table.GetActionLabel(139), "");
}

TEST_F(HotkeysTableTest, RemovalsKeepTheOrderOfTheRest)
{
    m_table.AssignKey(2, HotkeyBinding::Keyboard(1, 0, "a"));
    m_table.AssignKey(2, HotkeyBinding::Hardware(4));
    m_table.AssignKey(2, HotkeyBinding::Keyboard(2, 0, "b"));
    m_table.AssignKey(3, HotkeyBinding::Remote(9));
    // Action 2 holds three entries, so index 5 is ignored. Removing index 0 next leaves the
    // hardware input and key "b", in that order.
    m_table.RemoveBinding(2, 5); // out of range: nothing
    m_table.RemoveBinding(2, 0);
    EXPECT_EQ(Bindings(2),
              (std::vector<HotkeyBinding>{HotkeyBinding::Hardware(4), HotkeyBinding::Keyboard(2, 0, "b")}));
    // Works by kind across the whole table: key "b" goes, while the hardware input on action 2 and
    // the remote key on action 3 stay.
    m_table.RemoveBindingsOfType(HotkeyType::Keyboard);
    EXPECT_EQ(Bindings(2), std::vector<HotkeyBinding>{HotkeyBinding::Hardware(4)});
    EXPECT_TRUE(m_table.HasBinding(3));
    m_table.ClearAction(2);
    EXPECT_FALSE(m_table.HasBinding(2));
    m_table.ClearAll();
    EXPECT_FALSE(m_table.HasBinding(3));
}

TEST_F(HotkeysTableTest, HandWheelCreatedOnlyForAHandSetInputOnAHandWheelAction)
{
    struct Case {
        const char* what;
        int action;
        HotkeyBinding key;
        bool created;
    };
    // Creation needs both halves at once: a hardware binding whose input sits on the hand-set, and
    // an action that belongs to the hand-set. Each later row breaks one half.
    const std::vector<Case> cases = {
        {"hand-set input on hand-set action", 80, HotkeyBinding::Hardware(300), true},
        {"other input on hand-set action", 80, HotkeyBinding::Hardware(301), false},
        {"keyboard key on hand-set action", 80, HotkeyBinding::Keyboard(kF5, 0), false},
        {"hand-set input on a jog", 0, HotkeyBinding::Hardware(300), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Factory and inputs are declared before the table, so they are destroyed after it and the
        // table's pointers to them stay valid throughout.
        RecordingFactory factory;
        FakeHandsetInputs inputs;
        inputs.handset = {300, 302};
        Hotkeys table{m_prompt, m_settings};
        table.SetFrame(&m_host);
        // Has to come before AssignKey, which is the call that creates the wheel here.
        table.SetHandWheelFactory(&factory, &inputs);
        EXPECT_TRUE(table.AssignKey(c.action, c.key));
        EXPECT_EQ(table.GetHandWheel() != nullptr, c.created);
        EXPECT_EQ(factory.created, c.created ? 1 : 0);
        if (c.created) {
            EXPECT_EQ(factory.lastModule, &inputs.module);
            EXPECT_EQ(factory.lastHost, &m_host);
            // Input 302 is on the same module and 81 is also a hand-set action, so only the
            // existing wheel prevents another creation.
            EXPECT_TRUE(table.AssignKey(81, HotkeyBinding::Hardware(302))); // a second one is never made
            EXPECT_EQ(factory.created, 1);
        }
    }
}

// Bound before the module search found the hand-set: the hand-set comes to
// life once its inputs are the hand-set module's, from the bindings alone.
TEST_F(HotkeysTableTest, HandWheelMadeForBoundInputsThatCameToAHandSetLater)
{
    RecordingFactory factory;
    FakeHandsetInputs inputs;
    m_table.SetHandWheelFactory(&factory, &inputs);
    EXPECT_TRUE(m_table.AssignKey(0, HotkeyBinding::Hardware(300)));     // a jog, not the hand-set's
    EXPECT_TRUE(m_table.AssignKey(80, HotkeyBinding::Keyboard(kF5, 0))); // a key of the keyboard
    m_table.CreateHandWheelOfBindings();
    EXPECT_EQ(factory.created, 0) << "no hand-set input bound to a hand-set action";

    // The binding itself is accepted although no module claims the input yet; just the wheel has
    // to wait.
    EXPECT_TRUE(m_table.AssignKey(81, HotkeyBinding::Hardware(302)));
    EXPECT_EQ(m_table.GetHandWheel(), nullptr) << "input 302 is on no hand-set yet";
    // Input 300 is now on the hand-set but bound to a jog, while 302, on action 81, still is not.
    inputs.handset = {300};
    m_table.CreateHandWheelOfBindings();
    EXPECT_EQ(factory.created, 0) << "only the jog's input is the hand-set's";

    inputs.handset = {300, 302};
    m_table.CreateHandWheelOfBindings();
    ASSERT_NE(m_table.GetHandWheel(), nullptr);
    EXPECT_EQ(factory.lastModule, &inputs.module);
    EXPECT_EQ(factory.lastHost, &m_host);
    // A repeated call must keep the existing wheel.
    m_table.CreateHandWheelOfBindings();
    EXPECT_EQ(factory.created, 1) << "one hand-set, however often the search ends";
}

TEST_F(HotkeysTableTest, EnableFlagFollowsIntoTheHandWheel)
{
    // Disabled before any wheel exists, so the table has to remember the state and pass it on
    // later.
    m_table.SetEnabled(false);
    EXPECT_FALSE(m_table.IsEnabled());
    RecordingFactory factory;
    FakeHandsetInputs inputs;
    inputs.handset = {300};
    m_table.SetHandWheelFactory(&factory, &inputs);
    m_table.AssignKey(80, HotkeyBinding::Hardware(300));
    m_table.SetEnabled(true);
    // The first entry comes from the creation during AssignKey, which hands the new wheel the
    // stored state; the second is the later change being forwarded.
    EXPECT_EQ(factory.wheelLog, (std::vector<std::string>{"SetEnabled 0", "SetEnabled 1"}));
}
