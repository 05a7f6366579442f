/*
 * Exercises the path from an input event to a host call. Keyboard, remote, function-button and
 * hardware events are matched against their own kind of binding in the table, which then runs the
 * action on the registered host. Keyboard events can first pass through the key filter, which
 * holds back repeats of a bound key and leaves text keys to a focused text field. Hardware inputs
 * are polled instead: one call reports the changes since the last poll, and another runs a change.
 */
#include "HotkeyTestDoubles.h"
#include "hotkeys/HotkeyKeyFilter.h"
#include "hotkeys/Hotkeys.h"

#include <gtest/gtest.h>

#include <functional>

using namespace hktest;

namespace {

constexpr int kDispatchF5 = 344;
constexpr int kEscape = 27;

// The table is built from the prompt and settings, and the filter from the table, so the members
// have to stay in this order. SetUp registers the host; a test that needs an unregistered table
// builds its own.
class HotkeyDispatchTest : public ::testing::Test {
protected:
    RecordingHost m_host;
    ScriptedPrompt m_prompt;
    FixedJogSettings m_settings;
    Hotkeys m_table{m_prompt, m_settings};
    HotkeyKeyFilter m_filter{m_table};

    void SetUp() override { m_table.SetFrame(&m_host); }
};

using Calls = std::vector<std::string>;

} // namespace

TEST_F(HotkeyDispatchTest, KeyboardJogRunsWhileTheKeyIsHeld)
{
    m_table.AssignKey(35, HotkeyBinding::Keyboard('Y', kModShift, "Y")); // Jog Y- fast
    EXPECT_TRUE(m_table.DispatchKey('Y', kModShift, KeyPhase::Pressed));
    EXPECT_EQ(m_host.Take(), (Calls{"EndHandwheelMode", "JogStart 1- speed 4 second -1-"}));
    EXPECT_TRUE(m_table.DispatchKey('Y', kModShift, KeyPhase::Released));
    EXPECT_EQ(m_host.Take(), (Calls{"EndHandwheelMode", "JogStop"}));
    // Modifiers are part of the match: Y without Shift has no binding, so the press is refused and
    // nothing is logged.
    EXPECT_FALSE(m_table.DispatchKey('Y', 0, KeyPhase::Pressed));
    EXPECT_TRUE(m_host.calls.empty());
}

TEST_F(HotkeyDispatchTest, SourcesReachTheirBindingsOnly)
{
    m_table.AssignKey(91, HotkeyBinding::Remote(40));                      // Move X to zero
    m_table.AssignKey(120, HotkeyBinding::FunctionButton(2));              // User macro 11
    m_table.AssignKey(59, HotkeyBinding::Keyboard(kDispatchF5, kModCtrl)); // Reset X
    struct Case {
        const char* what;
        // Stored as a callable so that the dispatch runs inside the loop, just before its log is
        // checked, and not while the rows are being built.
        std::function<bool()> dispatch;
        bool handled;
        Calls calls;
    };
    const std::vector<Case> cases = {
        {"remote press",
         [&] { return m_table.DispatchRemoteKey(40, true); },
         true,
         {"EndHandwheelMode", "MoveToZero 0"}},
        {"remote release stops",
         [&] { return m_table.DispatchRemoteKey(40, false); },
         true,
         {"EndHandwheelMode", "MoveToZero -1"}},
        {"unbound remote key", [&] { return m_table.DispatchRemoteKey(41, true); }, false, {}},
        {"function button runs macro 11",
         [&] { return m_table.DispatchFunctionButton(2, true); },
         true,
         {"InvokeUserMacro 11"}},
        {"function button 2 is not remote key 2", [&] { return m_table.DispatchRemoteKey(2, true); }, false, {}},
        {"Ctrl+F5",
         [&] { return m_table.DispatchKey(kDispatchF5, kModCtrl, KeyPhase::Pressed); },
         true,
         {"ResetAxis 0"}},
        {"Ctrl+F5 release does nothing",
         [&] { return m_table.DispatchKey(kDispatchF5, kModCtrl, KeyPhase::Released); },
         true,
         {}},
        {"F5 alone", [&] { return m_table.DispatchKey(kDispatchF5, 0, KeyPhase::Pressed); }, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.dispatch(), c.handled);
        EXPECT_EQ(m_host.Take(), c.calls);
    }
}

TEST_F(HotkeyDispatchTest, NothingRunsBeforeTheMainWindowRegisters)
{
    // The fixture's own table already has its host, so a second one is needed. The binding exists,
    // which leaves the missing host as the reason for the false result.
    Hotkeys table{m_prompt, m_settings};
    table.AssignKey(48, HotkeyBinding::FunctionButton(1));
    EXPECT_FALSE(table.DispatchFunctionButton(1, true));
}

TEST_F(HotkeyDispatchTest, FilterPassesOnePressAndOneReleaseOfAHeldKey)
{
    m_table.AssignKey(0, HotkeyBinding::Keyboard(kDispatchF5, 0, "F5"));
    // All five presses are consumed, but the last four are repeats that must not restart the jog;
    // the log below holds a single JogStart.
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(m_filter.OnKey(kDispatchF5, 0, KeyPhase::Pressed, false));
    EXPECT_TRUE(m_filter.OnKey(kDispatchF5, 0, KeyPhase::Released, false));
    EXPECT_EQ(m_host.Take(),
              (Calls{"EndHandwheelMode", "JogStart 0+ speed -1 second -1-", "EndHandwheelMode", "JogStop"}));
    // The same key again is a new press.
    EXPECT_TRUE(m_filter.OnKey(kDispatchF5, 0, KeyPhase::Pressed, false));
    // The two calls are EndHandwheelMode and JogStart, which shows that the release cleared the
    // held state.
    EXPECT_EQ(m_host.Take().size(), 2u);
}

TEST_F(HotkeyDispatchTest, FilterLeavesTextKeysToAFocusedTextField)
{
    m_table.AssignKey(48, HotkeyBinding::Keyboard(kDispatchF5, 0, "F5"));
    m_table.AssignKey(49, HotkeyBinding::Keyboard('A', 0, "A"));
    m_table.AssignKey(53, HotkeyBinding::Keyboard(kEscape, 0, "Esc"));
    m_table.AssignKey(50, HotkeyBinding::Keyboard('J', kModCtrl, "J"));
    struct Case {
        int code, mod;
        bool textFocus, consumed;
        Calls calls;
    };
    const std::vector<Case> cases = {
        {kDispatchF5, 0, true, true, {"FeedHoldOrAbort"}},
        {'A', 0, true, false, {}},
        {kEscape, 0, true, true, {"ToggleMFunction 8"}},
        {'A', 0, false, true, {"FeedResume"}},
        {'J', 0, false, false, {}},
        {'J', kModCtrl, false, true, {"ToggleMFunction 3"}},
        {'J', kModCtrl | kModShift, false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + "/" + std::to_string(c.mod));
        EXPECT_EQ(m_filter.OnKey(c.code, c.mod, KeyPhase::Pressed, c.textFocus), c.consumed);
        EXPECT_EQ(m_host.Take(), c.calls);
        // Rows reuse keys, so each ends with a release; otherwise the filter could take the next
        // press of the same key as a repeat.
        m_filter.OnKey(c.code, c.mod, KeyPhase::Released, c.textFocus);
    }
}

TEST_F(HotkeyDispatchTest, FilterLetsRepeatsOfUnboundKeysThroughAndIsOffWhenDisabled)
{
    m_table.AssignKey(48, HotkeyBinding::Keyboard(kDispatchF5, 0, "F5"));
    // Holding back repeats must not swallow a key without a binding, so the second press of K is
    // passed on like the first.
    EXPECT_FALSE(m_filter.OnKey('K', 0, KeyPhase::Pressed, false));
    EXPECT_FALSE(m_filter.OnKey('K', 0, KeyPhase::Pressed, false));
    m_table.SetEnabled(false);
    EXPECT_FALSE(m_filter.OnKey(kDispatchF5, 0, KeyPhase::Pressed, false));
    EXPECT_TRUE(m_host.calls.empty());
    // Function buttons are not gated by the flag.
    m_table.AssignKey(49, HotkeyBinding::FunctionButton(3));
    EXPECT_TRUE(m_table.DispatchFunctionButton(3, true));
}

TEST_F(HotkeyDispatchTest, HardwarePollReportsEdgesInActionOrder)
{
    FakeInputs in;
    m_table.AssignKey(96, HotkeyBinding::Hardware(20)); // Start program
    m_table.AssignKey(48, HotkeyBinding::Hardware(21)); // Feed hold
    // This binding is added beside the hardware one; input 21 must still report action 48
    // afterwards.
    m_table.AssignKey(48, HotkeyBinding::Keyboard(kDispatchF5, 0));
    using Changes = std::vector<HardKeyChange>;
    struct Tick {
        const char* what;
        std::map<int, bool> inputs;
        bool enabled;
        Changes changes;
    };
    // The ticks build on one another, since a poll is compared with the state left by the last
    // enabled poll. In the fifth, input 20 is listed first, yet 48 comes before 96 because the
    // order follows the action number. During the disabled tick, action 96 stays remembered as
    // pressed, so its release is reported as soon as the table is enabled again.
    const std::vector<Tick> ticks = {
        {"all inactive", {}, true, {}},
        {"a pulse between polls is not seen", {}, true, {}},
        {"held input: one press", {{21, true}}, true, {{48, KeyPhase::Pressed}}},
        {"still held: nothing", {{21, true}}, true, {}},
        {"two changes, lower action first",
         {{20, true}, {21, false}},
         true,
         {{48, KeyPhase::Released}, {96, KeyPhase::Pressed}}},
        {"disabled: nothing, state not followed", {{20, false}}, false, {}},
        {"enabled again: the missed edge fires", {{20, false}}, true, {{96, KeyPhase::Released}}},
    };
    for (const Tick& t : ticks) {
        SCOPED_TRACE(t.what);
        in.state = t.inputs;
        m_table.SetEnabled(t.enabled);
        EXPECT_EQ(m_table.PollHardwareInputs(in), t.changes);
    }
    // Polling reports changes without running them, so the log holds just the calls of these three
    // dispatches. The release of 48 adds none.
    m_table.DispatchHardKey({96, KeyPhase::Pressed});
    m_table.DispatchHardKey({48, KeyPhase::Pressed});
    m_table.DispatchHardKey({48, KeyPhase::Released});
    EXPECT_EQ(m_host.Take(), (Calls{"EndHandwheelMode", "OnStartButton", "FeedHoldOrAbort"}));
}
