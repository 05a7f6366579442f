/*
 * Checks the action table behind the hotkeys, whose numbers run from 0 to 138. Name, flags and
 * parameter are compared for all of them, the resulting calls for a selection. Expected values are
 * written out by hand, so a shifted or reordered entry shows up as a mismatch. The dispatch tests
 * bind a key to an action with AssignKey, send a press and usually a release, and compare what a
 * recording host or recording hand-wheel logged. The host is registered before any dispatch; a
 * hand-wheel is expected once its factory is set and a hand-set key is assigned.
 */
#include "hotkeys/HotkeyCatalog.h"
#include "HotkeyTestDoubles.h"
#include "hotkeys/Hotkeys.h"

#include <gtest/gtest.h>

#include <set>

using namespace hktest;

namespace {

// Typed from the action list, independent of the table in the source.
const char* const kNames[] = {"Jog X+",
                              "Jog X-",
                              "Jog Y+",
                              "Jog Y-",
                              "Jog Z+",
                              "Jog Z-",
                              "Jog 4+",
                              "Jog 4-",
                              "Jog 5+",
                              "Jog 5-",
                              "Jog 6+",
                              "Jog 6-",
                              "Jog X+Y+",
                              "Jog X-Y+",
                              "Jog X+Y-",
                              "Jog X-Y-",
                              "Jog X+ slow",
                              "Jog X- slow",
                              "Jog Y+ slow",
                              "Jog Y- slow",
                              "Jog Z+ slow",
                              "Jog Z- slow",
                              "Jog 4+ slow",
                              "Jog 4- slow",
                              "Jog 5+ slow",
                              "Jog 5- slow",
                              "Jog 6+ slow",
                              "Jog 6- slow",
                              "Jog X+Y+ slow",
                              "Jog X-Y+ slow",
                              "Jog X+Y- slow",
                              "Jog X-Y- slow",
                              "Jog X+ fast",
                              "Jog X- fast",
                              "Jog Y+ fast",
                              "Jog Y- fast",
                              "Jog Z+ fast",
                              "Jog Z- fast",
                              "Jog 4+ fast",
                              "Jog 4- fast",
                              "Jog 5+ fast",
                              "Jog 5- fast",
                              "Jog 6+ fast",
                              "Jog 6- fast",
                              "Jog X+Y+ fast",
                              "Jog X-Y+ fast",
                              "Jog X+Y- fast",
                              "Jog X-Y- fast",
                              "Feed hold",
                              "Feed resume",
                              "Toggle M3",
                              "Toggle M4",
                              "Toggle M7",
                              "Toggle M8",
                              "Toggle Start",
                              "Rewind",
                              "Increment FeedOverride",
                              "Decrement FeedOverride",
                              "Open MDI",
                              "Reset X",
                              "Reset Y",
                              "Reset Z",
                              "Reset all",
                              "Increment JogFeed",
                              "Decrement JogFeed",
                              "Reset 4",
                              "Reset 5",
                              "Reset 6",
                              "Home all",
                              "Jog rapid",
                              "Set jogspeed 1",
                              "Set jogspeed 2",
                              "Set jogspeed 3",
                              "Set jogspeed 4",
                              "Jog continuous",
                              "Set jogstep 1",
                              "Set jogstep 2",
                              "Set jogstep 3",
                              "Set jogstep 4",
                              "Handwheel door",
                              "Handwheel coolant",
                              "Handwheel axis",
                              "Handwheel zero",
                              "Handwheel speed",
                              "Handwheel start",
                              "Handwheel feed",
                              "Handwheel spindle",
                              "Handwheel enable",
                              "Handwheel panic",
                              "Cycle jogspeed",
                              "Cycle jogstep",
                              "Move X to zero",
                              "Move Y to zero",
                              "Move Z to zero",
                              "Move to zero position",
                              "Move to park position",
                              "Start program",
                              "Stop program",
                              "User macro 1",
                              "User macro 2",
                              "User macro 3",
                              "User macro 4",
                              "User macro 5",
                              "User macro 6",
                              "User macro 7",
                              "User macro 8",
                              "User macro 9",
                              "User macro 10",
                              "THC toggle",
                              "THC off",
                              "THC (automatic) on",
                              "THC adjust+",
                              "THC adjust-",
                              "Move to Camera crosshair",
                              "Move Camera back",
                              "Offset to crosshair",
                              "Increment Spindle",
                              "Decrement Spindle",
                              "Handwheel origin",
                              "Handwheel park",
                              "User macro 11",
                              "User macro 12",
                              "User macro 13",
                              "User macro 14",
                              "User macro 15",
                              "User macro 16",
                              "User macro 17",
                              "User macro 18",
                              "User macro 19",
                              "User macro 20",
                              "Handwheel measure",
                              "Handwheel home",
                              "Offset G53",
                              "Offset G54",
                              "Offset G55",
                              "Offset G56",
                              "Offset G57",
                              "Offset G58",
                              "Offset G59"};

std::set<int> Range(int from, int to)
{
    std::set<int> s;
    for (int i = from; i <= to; ++i)
        s.insert(i);
    return s;
}

// Expected set for IsMovingAction: the 48 jogs plus 15 single actions. Five of those, 84, 118,
// 119, 130 and 131, are hand-wheel actions too, so one action can carry both flags. "Home all"
// (68) is not in the set, and its dispatch case accordingly expects no EndHandwheelMode.
std::set<int> MovingActions()
{
    std::set<int> s = Range(0, 47);
    for (int i : {54, 84, 91, 92, 93, 94, 95, 96, 113, 114, 115, 118, 119, 130, 131})
        s.insert(i);
    return s;
}

std::set<int> HandWheelActions()
{
    std::set<int> s = Range(79, 88);
    for (int i : {118, 119, 130, 131})
        s.insert(i);
    return s;
}

// Declaration order matters: members are built top to bottom and destroyed in reverse, so the
// host, prompt and settings handed to the table exist before it and outlive it. Without the
// SetFrame call a dispatch would run nothing.
struct Fixture {
    RecordingHost host;
    ScriptedPrompt prompt;
    FixedJogSettings settings;
    Hotkeys table{prompt, settings};
    Fixture() { table.SetFrame(&host); }
};

} // namespace

TEST(HotkeyCatalogTest, NamesFlagsAndParametersInFileOrder)
{
    Fixture f;
    // Both sizes are asserted, not merely expected, because the loop below indexes kNames up to
    // 138 and a shorter array would be read past its end.
    ASSERT_EQ(f.table.GetActionCount(), 139);
    ASSERT_EQ(std::size(kNames), 139u);
    const auto moving = MovingActions();
    const auto wheel = HandWheelActions();
    EXPECT_EQ(wheel.size(), 14u);
    for (int i = 0; i < 139; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(f.table.GetActionName(i), kNames[i]);
        EXPECT_EQ(f.table.IsMovingAction(i), moving.count(i) == 1);
        EXPECT_EQ(f.table.IsHandwheelAction(i), wheel.count(i) == 1);
        // Minus one stands for no parameter. The user macros form two runs with one zero-based
        // numbering: action 98 gives 0 and 107 gives 9, then 120 gives 120 - 110 = 10 and 129
        // gives 19. Dispatch passes a number one higher, so action 120 invokes macro 11.
        int param = -1;
        if (i >= 98 && i <= 107)
            param = i - 98;
        if (i >= 120 && i <= 129)
            param = i - 110;
        EXPECT_EQ(f.table.GetActionParam(i), param);
        // A release action is not the same as being a moving action. The jogs, the three
        // single-axis moves to zero and "Handwheel enable" (87) have one, while 54 and 94 are
        // moving actions whose release merely ends hand-wheel mode again.
        const bool release = i <= 47 || (i >= 91 && i <= 93) || i == 87;
        EXPECT_EQ(f.table.HasReleaseAction(i), release);
    }
    // One past the end and one before the start must get neutral answers instead of a read outside
    // the table.
    EXPECT_EQ(f.table.GetActionName(139), "");
    EXPECT_EQ(f.table.GetActionParam(-1), -1);
    EXPECT_FALSE(f.table.IsMovingAction(139));
}

// Holds the exact, ordered host calls expected from the press and from the release; an empty list
// demands that nothing is called.
struct ActionCase {
    int action;
    std::vector<std::string> onPress;
    std::vector<std::string> onRelease;
};

// Press and release of one action each, through the table's dispatch; a
// moving action ends hand-wheel mode first on both.
TEST(HotkeyCatalogTest, EachActionCallsItsOperation)
{
    const std::string E = "EndHandwheelMode";
    // In the JogStart text, axes count from 0, the sign gives the direction, and "second" is the
    // other axis of a diagonal or -1 for none. Jogs come in blocks of 16, plain, slow and fast, so
    // action 46 is 32 + 14, "Jog X+Y- fast": axis 0 plus, second axis 1 minus. Speed is -1 for a
    // plain jog; the slow rows expect 1 for X and Y but 2 for axis 5, the fast rows 4 for X and Y
    // but 3 for axis 6.
    const std::vector<ActionCase> cases = {
        {0, {E, "JogStart 0+ speed -1 second -1-"}, {E, "JogStop"}},
        {7, {E, "JogStart 3- speed -1 second -1-"}, {E, "JogStop"}},
        {15, {E, "JogStart 0- speed -1 second 1-"}, {E, "JogStop"}},
        {19, {E, "JogStart 1- speed 1 second -1-"}, {E, "JogStop"}},
        {24, {E, "JogStart 4+ speed 2 second -1-"}, {E, "JogStop"}},
        {29, {E, "JogStart 0- speed 1 second 1+"}, {E, "JogStop"}},
        {35, {E, "JogStart 1- speed 4 second -1-"}, {E, "JogStop"}},
        {43, {E, "JogStart 5- speed 3 second -1-"}, {E, "JogStop"}},
        {46, {E, "JogStart 0+ speed 4 second 1-"}, {E, "JogStop"}},
        {48, {"FeedHoldOrAbort"}, {}},
        {49, {"FeedResume"}, {}},
        {52, {"ToggleMFunction 7"}, {}},
        {54, {E, "PressStartButton"}, {E}},
        {55, {"HotkeyRewind"}, {}},
        {57, {"DecreaseFeedOverride"}, {}},
        {58, {"OpenMdiFromHotkey"}, {}},
        {61, {"ResetAxis 2"}, {}},
        {62, {"ResetAxis -1"}, {}},
        {64, {"DecreaseJogSpeed"}, {}},
        {66, {"ResetAxis 4"}, {}},
        {68, {"Homing -1"}, {}},
        {69, {}, {}}, // rapid jog speed is not enabled
        {72, {"SetJogSpeedIndex 3"}, {}},
        {74, {"SelectJogStep 0"}, {}},
        {78, {"SelectJogStep 4"}, {}},
        {79, {"UnlockDoor"}, {}}, // no hand-set
        {80, {}, {}},
        {89, {"SelectJogSpeed -1"}, {}},
        {90, {"SelectJogStep -1"}, {}},
        {92, {E, "MoveToZero 1"}, {E, "MoveToZero -1"}},
        {94, {E, "MoveToZeroPos"}, {E}},
        {95, {E, "OnParkPosButton"}, {E}},
        {96, {E, "OnStartButton"}, {E}},
        {97, {"OnStopButton"}, {}},
        {100, {"InvokeUserMacro 3"}, {}},
        {120, {"InvokeUserMacro 11"}, {}},
        {129, {"InvokeUserMacro 20"}, {}},
        {108, {"ToggleThc"}, {}},
        {109, {"SetThcEnabled 0"}, {}},
        {110, {"SetThcEnabled 1"}, {}},
        {112, {"DecreaseThcOverride"}, {}},
        {113, {E, "MoveToCamera 1"}, {E}},
        {114, {E, "MoveToCamera 0"}, {E}},
        {115, {E, "SetOffsetToCamera"}, {E}},
        {116, {"IncreaseSpindleOverride"}, {}},
        {132, {"SelectCoordSystem 0"}, {}},
        {138, {"SelectCoordSystem 6"}, {}},
    };
    // An argument of -1 differs by call: all axes for ResetAxis and Homing, cycling for
    // SelectJogSpeed and SelectJogStep, and a stop for MoveToZero on release.
    for (const ActionCase& c : cases) {
        SCOPED_TRACE(c.action);
        // A new fixture per row starts with an empty log and no bindings, so key 7 can be reused
        // without colliding with the previous row's action.
        Fixture f;
        ASSERT_TRUE(f.table.AssignKey(c.action, HotkeyBinding::Remote(7)));
        // True means that a binding matched, not that something ran: actions 69 and 80 return true
        // here with an empty log.
        EXPECT_TRUE(f.table.DispatchRemoteKey(7, true));
        EXPECT_EQ(f.host.Take(), c.onPress);
        EXPECT_TRUE(f.table.DispatchRemoteKey(7, false));
        EXPECT_EQ(f.host.Take(), c.onRelease);
    }
}

TEST(HotkeyCatalogTest, JogRapidOnlyWhenEnabledInTheAxisParameters)
{
    Fixture f;
    // The setting changes after the table has been built, so a value copied in the constructor
    // would be stale. With rapid off, the same press logs nothing, as row 69 above shows.
    f.settings.value.rapid = true;
    f.table.AssignKey(69, HotkeyBinding::Remote(1));
    f.table.DispatchRemoteKey(1, true);
    EXPECT_EQ(f.host.Take(), std::vector<std::string>{"SetJogSpeedIndex 0"});
}

TEST(HotkeyCatalogTest, JogOnAnEmptyHandWheelSlotIgnoresPressAndRelease)
{
    Fixture f;
    f.settings.value.channel[3] = -1;
    f.table.AssignKey(6, HotkeyBinding::Remote(1)); // "Jog 4+"
    f.table.DispatchRemoteKey(1, true);
    f.table.DispatchRemoteKey(1, false);
    // With a start of 0, rfind can match at the beginning alone, so this rejects JogStart and
    // JogStop but allows EndHandwheelMode. The release must not send a stop for a jog that was
    // never started.
    for (const std::string& call : f.host.calls)
        EXPECT_EQ(call.rfind("Jog", 0), std::string::npos) << call;
}

TEST(HotkeyCatalogTest, HandSetKeysReachTheHandWheelOnceItExists)
{
    Fixture f;
    RecordingFactory factory;
    FakeHandsetInputs inputs;
    // Input 300 is listed as a hand-set key. After the factory is set and an action is bound to
    // that input, a hand-wheel has to exist.
    inputs.handset = {300};
    f.table.SetHandWheelFactory(&factory, &inputs);
    ASSERT_TRUE(f.table.AssignKey(79, HotkeyBinding::Hardware(300)));
    ASSERT_NE(f.table.GetHandWheel(), nullptr);
    // Action 87 is left out because it reports both press and release; the thirteen here are
    // expected to act once per pair.
    const std::vector<std::pair<int, std::string>> keys = {
        {79, "Door"},    {80, "Coolant"}, {81, "Axis"},    {82, "Zero"},  {83, "Speed"},    {84, "Start"}, {85, "Feed"},
        {86, "Spindle"}, {88, "Panic"},   {118, "Origin"}, {119, "Park"}, {130, "Measure"}, {131, "Home"}};
    for (const auto& [action, call] : keys) {
        SCOPED_TRACE(action);
        // Using the action number as the remote key number keeps the bindings distinct while they
        // pile up in one table.
        f.table.AssignKey(action, HotkeyBinding::Remote(action));
        factory.wheelLog.clear();
        f.table.DispatchRemoteKey(action, true);
        f.table.DispatchRemoteKey(action, false);
        EXPECT_EQ(factory.wheelLog, std::vector<std::string>{call});
    }
    f.table.AssignKey(87, HotkeyBinding::Remote(87));
    factory.wheelLog.clear();
    f.table.DispatchRemoteKey(87, true);
    f.table.DispatchRemoteKey(87, false);
    EXPECT_EQ(factory.wheelLog, (std::vector<std::string>{"Enable 1", "Enable 0"}));
    // The host log is not emptied during this test, so it covers all rows. With a hand-wheel
    // present, action 79 must go to the wheel; UnlockDoor is the route without one.
    for (const std::string& call : f.host.calls)
        EXPECT_NE(call, "UnlockDoor");
}
