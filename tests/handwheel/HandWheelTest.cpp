/*
 * Drives the hand-set logic without hardware and checks how it answers keys, wheel counts, knobs
 * and time. Keys go in as direct calls and the wheel counter and knobs as entries of the fake back
 * end's values, while each Update stands for one tick. Results come back through the host's
 * recorded calls and override fields, the back end's recorded calls and lit outputs, and the last
 * display text. Host and back end each keep a log of their own, so an expectation fixes the order
 * within a log but not between the two. TakeCalls empties a log, which is why tests call it to
 * drop the calls of their setup.
 */
#include "handwheel/HandWheel.h"

#include "FakeHandsetBackEnd.h"
#include "RecordingHandWheelHost.h"
#include "parameters/AxisMapping.h"
#include "parameters/AxisParameters.h"
#include "parameters/MachineKinds.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using Mode = HandWheel::Mode;
using Calls = std::vector<std::string>;

// Axis codes as the mapping takes them. Arrays with fewer than nine names are filled up with 0,
// which yields no slot.
constexpr int X = 1, Y = 2, Z = 3, A = 4, B = 5, C = 6, U = 7;

// Flags every axis for the hand wheel, so that the names alone decide which slots get filled. The
// position in names is not the channel: {X, Y, Z, C} puts C into slot 3, but its channel is 5.
HandWheelAxes Axes(const std::array<int, 9>& names, bool displayInch = false)
{
    AxisParameters params;
    for (auto& axis : params.Axis)
        axis.HandwheelAxis = true;
    AxisMapping mapping;
    mapping.Assign(names.data(), MachineKinds::MillingMachine, params);
    return HandWheelAxes::Build(mapping, params, displayInch);
}

// Gives each test a fresh variant 0 wheel with axes X, Y and Z and the enable rule off. Tests that
// need another setup call Make again.
class HandWheelTest : public ::testing::Test {
protected:
    RecordingHandWheelHost host;
    // Entries of values used here: 0 is the wheel counter, 3 the feed potentiometer, 4 the spindle
    // potentiometer and 5 the jog switch.
    FakeHandsetBackEnd machine;
    // Declared after host and machine so that it is destroyed first: the wheel still clears the
    // host's source when it goes.
    std::unique_ptr<HandWheel> wheel;

    // Replaces the wheel only; host and machine keep their values, calls and outputs, so loops
    // over cases must reset what matters to them.
    void Make(int variant = 0, bool enableRule = false, const HandWheelAxes& axes = Axes({X, Y, Z}))
    {
        // The old wheel has to go before the new one is built. With the assignment alone it would
        // be destroyed last and set host.source back to 0 under the new wheel.
        wheel.reset();
        wheel = std::make_unique<HandWheel>(
            host, [this] { return &machine; }, variant, HandWheel::Settings{axes, enableRule});
    }
    void SetUp() override { Make(); }
    void Ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            wheel->Update();
    }
    // Row i of the display, whose 48 characters are three rows of 16. Rows 1 and 2 need a page to
    // have been sent, as substr throws when the start lies past the end of the text.
    std::string Line(int i) const { return wheel->LastText().substr(static_cast<size_t>(16 * i), 16); }
};

// Slots are packed without gaps: channels 0, 1, 2 and 5 fill slots 0 to 3, and -1 marks the unused
// rest. A rotary axis has the degree sign and a blank as its unit, two characters like "mm" so
// that rows keep their width, and inch display leaves it alone.
TEST(HandWheelAxesTest, OffersUsedHandWheelChannelsInChannelOrderWithUnits)
{
    AxisParameters params;
    const int names[9] = {X, Y, Z, C};
    for (int ch : {0, 1, 2, 5})
        params.Axis[ch].HandwheelAxis = true;
    AxisMapping mapping;
    mapping.Assign(names, MachineKinds::MillingMachine, params);
    const HandWheelAxes axes = HandWheelAxes::Build(mapping, params, false);
    EXPECT_EQ((std::array<int, 6>{0, 1, 2, 5, -1, -1}), axes.channel);
    EXPECT_EQ('C', axes.letter[3]);
    EXPECT_EQ("mm", axes.unit[0]);
    EXPECT_EQ("\xB0 ", axes.unit[3]);
    EXPECT_EQ(4, axes.FilledSlots());

    const HandWheelAxes inch = HandWheelAxes::Build(mapping, params, true);
    EXPECT_EQ("in", inch.unit[1]);
    EXPECT_EQ("\xB0 ", inch.unit[3]);

    // Without the flag an axis is not offered.
    params.Axis[1].HandwheelAxis = false;
    // The later channels move up, so channel 2 now sits in slot 1 and a slot number must not be
    // taken for a channel.
    EXPECT_EQ((std::array<int, 6>{0, 2, 5, -1, -1, -1}), HandWheelAxes::Build(mapping, params, false).channel);
}

// Seven axes are assigned and flagged, but there are six slots, so U is dropped.
TEST(HandWheelAxesTest, OffersOnlyTheFirstSixChannels)
{
    const HandWheelAxes axes = Axes({X, Y, Z, A, B, C, U});
    EXPECT_EQ((std::array<int, 6>{0, 1, 2, 3, 4, 5}), axes.channel);
    EXPECT_EQ((std::array<char, 6>{'X', 'Y', 'Z', 'A', 'B', 'C'}), axes.letter);
}

TEST_F(HandWheelTest, SourceIsSetWhileTheLogicLives)
{
    EXPECT_EQ(1, host.source);
    wheel.reset();
    EXPECT_EQ(0, host.source);
}

// Four counts make one detent. After a turn the reference moves by the whole detents less one
// count in the direction of the turn: from 0 to counter 13 gives 3 detents and reference 12 - 1 =
// 11. Going on to 2 is a difference of -9, so -2 detents and reference 11 - 8 + 1 = 4. A
// difference under four counts leaves the reference as it is, so slow turns add up.
TEST_F(HandWheelTest, ReadWheelDeltaCountsWholeDetentsAndKeepsOneCount)
{
    struct Step {
        int counter, detents, reference;
    };
    const std::vector<std::vector<Step>> runs = {
        {{3, 0, 0}, {4, 1, 3}, {7, 1, 6}, {7, 0, 6}},
        {{-4, -1, -3}, {-7, -1, -6}},
        {{13, 3, 11}, {2, -2, 4}},
    };
    for (const auto& run : runs) {
        // A new wheel starts with reference 0 even though the counter still holds the last value
        // of the run before.
        Make();
        for (const Step& s : run) {
            machine.values[0] = s.counter;
            EXPECT_EQ(s.detents, wheel->ReadWheelDelta()) << "counter " << s.counter;
            EXPECT_EQ(s.reference, wheel->WheelReference()) << "counter " << s.counter;
        }
    }
}

// While locked the reference follows the counter, so turning is dropped and not saved up. After
// enable only 48 - 40 = 8 counts are left, which is 2 detents; a reference left at 0 would release
// 12 at once.
TEST_F(HandWheelTest, EnableRuleLocksTheWheelUntilEnableIsHeld)
{
    Make(0, true);
    machine.values[0] = 40;
    EXPECT_EQ(0, wheel->ReadWheelDelta());
    EXPECT_EQ(40, wheel->WheelReference());
    wheel->OnEnableKey(true);
    machine.values[0] = 48;
    EXPECT_EQ(2, wheel->ReadWheelDelta());
}

// The page follows the selected slot: slots 0 to 2 share the first page and slot 3 opens the
// second, whose two free rows are blanks.
TEST_F(HandWheelTest, AxisPageShowsThreeSlotsAndBlinksTheSelectedOne)
{
    Make(0, false, Axes({X, Y, Z, C}));
    host.workPosition[0] = 12.5;
    host.workPosition[1] = -3.25;
    host.workPosition[5] = 90;
    wheel->Update();
    EXPECT_EQ("X:    12.5000 mmY:    -3.2500 mmZ:     0.0000 mm", wheel->LastText());

    // The first press only enters jog mode on slot 0; the other three move on to slot 3.
    for (int i = 0; i < 4; ++i)
        wheel->OnAxisKey();
    ASSERT_EQ(Mode::Jog, wheel->GetMode());
    ASSERT_EQ(3, wheel->GetSlot());
    wheel->Update();
    EXPECT_EQ("C:    90.0000 \xB0 " + std::string(32, ' '), wheel->LastText());
    Ticks(7); // blink counts 1..7 still show the value
    EXPECT_EQ("C:    90.0000 \xB0 ", Line(0));
    // Ninth update since the key: the value goes blank while letter and unit stay. Seven updates
    // later, on the sixteenth, it is back.
    wheel->Update();
    EXPECT_EQ("C:            \xB0 ", Line(0));
    Ticks(7);
    EXPECT_EQ("C:    90.0000 \xB0 ", Line(0));
}

// The display word goes out ahead of the first page and then not again until Reset, after which
// both word and page are sent anew even if the text is the same. Close sends word 0 and an empty
// text.
TEST_F(HandWheelTest, DisplayIsSwitchedOnOnceAndOnlyChangedPagesAreSent)
{
    wheel->Update();
    const std::string page = "X:     0.0000 mmY:     0.0000 mmZ:     0.0000 mm";
    EXPECT_EQ((Calls{"word 32767", "text [" + page + "]"}), machine.TakeCalls());
    Ticks(3);
    EXPECT_EQ(Calls{}, machine.TakeCalls());
    host.workPosition[1] = 1;
    wheel->Update();
    EXPECT_EQ(Calls{"text [X:     0.0000 mmY:     1.0000 mmZ:     0.0000 mm]"}, machine.TakeCalls());

    wheel->Reset(false);
    wheel->Update();
    ASSERT_EQ(2u, machine.calls.size());
    EXPECT_EQ("word 32767", machine.calls[0]);
    machine.TakeCalls();

    wheel->Close();
    EXPECT_EQ((Calls{"word 0", "text []"}), machine.TakeCalls());
}

// Each detent changes the active override by one percent, so 8 counts take 80 to 82. The step
// reads 0.0 as no axis key has been pressed on this wheel yet.
TEST_F(HandWheelTest, OverridePageAndWheelSetTheFeedOverride)
{
    host.currentSpindle = 12000;
    host.currentFeed = 1500.4;
    host.feedOverride = 80;
    wheel->OnFeedKey();
    ASSERT_EQ(Mode::FeedOverride, wheel->GetMode());
    wheel->Update();
    EXPECT_EQ("S:   12000  100%F:    1500   80%X: Step=0.0mm   ", wheel->LastText());

    machine.values[0] = 8; // two detents
    wheel->Update();
    EXPECT_EQ(82, host.feedOverride);
    EXPECT_EQ("F:    1500   82%", Line(1));
    Ticks(8); // the turn restarted the blink
    EXPECT_EQ("F:    1500      ", Line(1));
    EXPECT_EQ("S:   12000  100%", Line(0)); // only the active override blinks
}

// In inch display the feed reads in inch per minute, like the positions and the step.
TEST_F(HandWheelTest, OverridePageShowsTheFeedInInchInInchDisplay)
{
    // 254 mm per minute divided by 25.4 gives 10; the percentage is the same in either unit.
    Make(0, false, Axes({X, Y, Z}, true));
    host.currentFeed = 254;
    host.feedOverride = 80;
    wheel->OnFeedKey();
    wheel->Update();
    EXPECT_EQ("F:      10   80%", Line(1));
}

// The slot chosen in jog mode outlives the change to an override. The step's text varies in
// length, so the row is filled with blanks to keep the page at 48 characters.
TEST_F(HandWheelTest, OverridePageShowsTheJogStepOfTheSelectedSlot)
{
    host.jogStep = 0.05;
    wheel->OnAxisKey();
    wheel->OnAxisKey();
    wheel->OnSpindleKey();
    wheel->Update();
    EXPECT_EQ("Y: Step=0.05mm" + std::string(2, ' '), Line(2));
    EXPECT_EQ(48u, wheel->LastText().size());
}

// One row of the toggle table: reach brings a new wheel into the mode before, then the feed key,
// or the spindle key if feedKey is false, is pressed once.
struct ToggleCase {
    const char* name;
    std::function<void(HandWheel&)> reach;
    Mode before;
    bool feedKey;
    Mode after;
    // Outputs expected on, in rising order: 60 is the start LED, 61 upwards the axis slots, 67 the
    // speed range, 68 feed, 69 spindle and 74 enable.
    std::vector<int> lit;
    // True when the key moves the wheel reference to the present counter.
    bool resetsWheel;
};

// The key of the active override switches it off and leaves the wheel reference alone; a key that
// switches an override on resets the reference. A pending start confirmation survives when an
// override is added to it or taken away, but changing from one override to the other drops it.
TEST_F(HandWheelTest, FeedAndSpindleKeysFollowTheToggleTable)
{
    const auto none = [](HandWheel&) {};
    const auto jog = [](HandWheel& w) { w.OnAxisKey(); };
    const auto feed = [](HandWheel& w) { w.OnFeedKey(); };
    const auto spindle = [](HandWheel& w) { w.OnSpindleKey(); };
    const auto start = [](HandWheel& w) { w.OnStartKey(); };
    const auto feedStart = [](HandWheel& w) { w.OnFeedKey(), w.OnStartKey(); };
    const auto spindleStart = [](HandWheel& w) { w.OnSpindleKey(), w.OnStartKey(); };
    const std::vector<ToggleCase> cases = {
        {"confirm+feed", start, Mode::ConfirmStart, true, Mode::ConfirmStartFeed, {60, 68}, true},
        {"feed+feed", feed, Mode::FeedOverride, true, Mode::Idle, {}, false},
        {"spindle+feed", spindle, Mode::SpindleOverride, true, Mode::FeedOverride, {68}, true},
        {"confirmFeed+feed", feedStart, Mode::ConfirmStartFeed, true, Mode::ConfirmStart, {60}, false},
        {"confirmSpindle+feed", spindleStart, Mode::ConfirmStartSpindle, true, Mode::FeedOverride, {68}, true},
        {"idle+feed", none, Mode::Idle, true, Mode::FeedOverride, {68}, true},
        {"jog+feed", jog, Mode::Jog, true, Mode::FeedOverride, {68}, true},
        {"confirm+spindle", start, Mode::ConfirmStart, false, Mode::ConfirmStartSpindle, {60, 69}, true},
        {"feed+spindle", feed, Mode::FeedOverride, false, Mode::SpindleOverride, {69}, true},
        {"spindle+spindle", spindle, Mode::SpindleOverride, false, Mode::Idle, {}, false},
        {"confirmFeed+spindle", feedStart, Mode::ConfirmStartFeed, false, Mode::SpindleOverride, {69}, true},
        {"confirmSpindle+spindle", spindleStart, Mode::ConfirmStartSpindle, false, Mode::ConfirmStart, {60}, false},
        {"idle+spindle", none, Mode::Idle, false, Mode::SpindleOverride, {69}, true},
        {"jog+spindle", jog, Mode::Jog, false, Mode::SpindleOverride, {69}, true},
    };
    for (const ToggleCase& c : cases) {
        machine.Clear();
        Make();
        c.reach(*wheel);
        ASSERT_EQ(c.before, wheel->GetMode()) << c.name;
        // Set after reach so that only the key under test can move the reference to 40. Without
        // that reset the new override would take over 40 / 4 = 10 detents turned earlier.
        machine.values[0] = 40;
        c.feedKey ? wheel->OnFeedKey() : wheel->OnSpindleKey();
        EXPECT_EQ(c.after, wheel->GetMode()) << c.name;
        EXPECT_EQ(c.lit, machine.Lit()) << c.name;
        EXPECT_EQ(c.resetsWheel ? 40 : 0, wheel->WheelReference()) << c.name;
    }
}

// Unlike OnFeedKey, a second call does not switch the feed override off, and it keeps a pending
// confirmation as well. From the spindle override it changes over to feed.
TEST_F(HandWheelTest, ToggleFeedModeUnlessRunningKeepsARunningFeedMode)
{
    wheel->ToggleFeedModeUnlessRunning();
    EXPECT_EQ(Mode::FeedOverride, wheel->GetMode());
    wheel->ToggleFeedModeUnlessRunning();
    EXPECT_EQ(Mode::FeedOverride, wheel->GetMode());
    wheel->OnStartKey();
    wheel->ToggleFeedModeUnlessRunning();
    EXPECT_EQ(Mode::ConfirmStartFeed, wheel->GetMode());
    wheel->OnSpindleKey();
    wheel->ToggleFeedModeUnlessRunning();
    EXPECT_EQ(Mode::FeedOverride, wheel->GetMode());
}

// In the recorded settings calls the first number is the channel and the second follows the speed
// range: 1 at first, 0 once the speed key has switched it and lit output 67.
TEST_F(HandWheelTest, AxisAndSpeedKeysSelectSlotAndRange)
{
    wheel->OnAxisKey();
    EXPECT_EQ(Mode::Jog, wheel->GetMode());
    EXPECT_EQ(Calls{"settings 0 1"}, host.TakeCalls());
    EXPECT_EQ((std::vector<int>{61}), machine.Lit());
    wheel->OnSpeedKey();
    EXPECT_EQ(Calls{"settings 0 0"}, host.TakeCalls());
    EXPECT_EQ((std::vector<int>{61, 67}), machine.Lit());
    wheel->OnAxisKey();
    wheel->OnAxisKey();
    EXPECT_EQ(2, wheel->GetSlot());
    EXPECT_EQ((std::vector<int>{63, 67}), machine.Lit());
    wheel->OnAxisKey(); // after the last filled slot comes slot 0
    EXPECT_EQ(0, wheel->GetSlot());
    EXPECT_EQ((std::vector<int>{61, 67}), machine.Lit());

    // Leaving and re-entering keeps slot and range.
    wheel->OnPanicKey();
    EXPECT_EQ(std::vector<int>{}, machine.Lit());
    host.TakeCalls();
    // Coming from outside jog mode, the speed key only re-enters it. The range is not switched,
    // hence 0 again and not 1.
    wheel->OnSpeedKey();
    EXPECT_EQ(Calls{"settings 0 0"}, host.TakeCalls());
}

// The feed override is already given up when the check refuses, so the hand-set ends up idle and
// does not fall back to it. No jog settings are requested.
TEST_F(HandWheelTest, RefusedHomingCheckLeavesTheHandSetIdle)
{
    wheel->OnFeedKey();
    host.homingOk = false;
    wheel->OnAxisKey();
    EXPECT_EQ(Mode::Idle, wheel->GetMode());
    EXPECT_EQ(Calls{}, host.calls);
    EXPECT_EQ(std::vector<int>{}, machine.Lit());
}

// With no filled slot the axis and speed keys cannot enter jog mode, so no channel of -1 gets to
// the host or the machine. The override page still works; its third row is not compared.
TEST_F(HandWheelTest, EmptyAxisTableNeverHandsOutAChannel)
{
    Make(0, false, HandWheelAxes{});
    wheel->OnAxisKey();
    wheel->OnSpeedKey();
    wheel->OnEnableKey(true);
    wheel->OnZeroKey();
    wheel->OnFeedKey();
    wheel->Update();
    EXPECT_EQ(Mode::FeedOverride, wheel->GetMode());
    EXPECT_EQ(Calls{}, host.calls);
    for (const std::string& call : machine.calls)
        EXPECT_EQ(std::string::npos, call.find("jog")) << call;
    EXPECT_EQ("S:       0  100%F:       0  100%", wheel->LastText().substr(0, 32));
}

// The jog is switched off with the same channel and numbers it was switched on with.
TEST_F(HandWheelTest, EnableHeldInJogRunsTheWheelJog)
{
    wheel->OnAxisKey();
    wheel->OnAxisKey();
    host.TakeCalls();
    machine.TakeCalls();
    wheel->OnEnableKey(true);
    EXPECT_TRUE(wheel->IsWheelJog());
    EXPECT_EQ(Calls{"wheel mode on"}, host.TakeCalls());
    EXPECT_EQ((Calls{"out 74 on", "jog on 1 0.1 500 snap"}), machine.TakeCalls());

    // With the rule off, a running wheel jog blocks the guarded keys.
    wheel->OnCoolantKey();
    wheel->OnAxisKey();
    wheel->OnFeedKey();
    EXPECT_EQ(Mode::Jog, wheel->GetMode());
    EXPECT_EQ(Calls{}, host.calls);

    wheel->OnEnableKey(false);
    EXPECT_FALSE(wheel->IsWheelJog());
    EXPECT_EQ(Calls{"wheel mode off"}, host.TakeCalls());
    EXPECT_EQ((Calls{"out 74 off", "jog off 1 0.1 500 snap"}), machine.TakeCalls());
}

// IsWheelJog tells that enable is held in jog mode, not that the machine is jogging: the host
// refused, no jog call went out, and the keys are blocked all the same.
TEST_F(HandWheelTest, RefusedWheelModeStillBlocksKeysWhileEnableIsHeld)
{
    wheel->OnAxisKey();
    host.handwheelModeOk = false;
    machine.TakeCalls();
    wheel->OnEnableKey(true);
    EXPECT_TRUE(wheel->IsWheelJog());
    EXPECT_EQ(Calls{"out 74 on"}, machine.TakeCalls());
    host.TakeCalls();
    wheel->OnCoolantKey();
    EXPECT_EQ(Calls{}, host.calls);
}

// A channel the user may not jog: the held enable starts no wheel jog (and
// still blocks the keys); another channel jogs.
TEST_F(HandWheelTest, EnableStartsNoWheelJogOnAChannelWithoutTheRight)
{
    wheel->OnAxisKey();
    wheel->OnAxisKey();
    host.deniedChannels = {1};
    host.TakeCalls();
    machine.TakeCalls();
    wheel->OnEnableKey(true);
    EXPECT_EQ(Calls{}, host.TakeCalls());
    EXPECT_EQ(Calls{"out 74 on"}, machine.TakeCalls());
    wheel->OnCoolantKey();
    EXPECT_EQ(Calls{}, host.calls);
    wheel->OnEnableKey(false);
    host.TakeCalls();
    machine.TakeCalls();

    // Channel 1 is still selected, so the right is checked for the selected channel and a denial
    // elsewhere has no effect.
    host.deniedChannels = {2};
    wheel->OnEnableKey(true);
    EXPECT_EQ(Calls{"wheel mode on"}, host.TakeCalls());
    EXPECT_EQ((Calls{"out 74 on", "jog on 1 0.1 500 snap"}), machine.TakeCalls());
}

// On a busy machine the key zeroes nothing but still requests the jog settings again.
TEST_F(HandWheelTest, ZeroKeyResetsTheSelectedAxisOnlyInJog)
{
    wheel->OnZeroKey();
    EXPECT_EQ(Calls{}, host.calls);
    wheel->OnAxisKey();
    wheel->OnAxisKey();
    host.TakeCalls();
    wheel->OnZeroKey();
    EXPECT_EQ((Calls{"zero 1", "settings 1 1"}), host.TakeCalls());
    machine.busy = true;
    wheel->Update();
    wheel->OnZeroKey();
    EXPECT_EQ(Calls{"settings 1 1"}, host.TakeCalls());
}

// With the rule on and enable already held, the axis key itself starts the wheel jog. The zero key
// then has to end the jog, zero the axis and start again with newly requested settings; this
// switch-off carries zeros for step and speed, while the restart has the real numbers.
TEST_F(HandWheelTest, EnableRuleRestartsTheWheelJogAroundZero)
{
    Make(0, true);
    wheel->OnEnableKey(true);
    wheel->OnAxisKey();
    EXPECT_TRUE(wheel->IsWheelJog());
    EXPECT_EQ((Calls{"settings 0 1", "wheel mode on"}), host.TakeCalls());
    machine.TakeCalls();
    wheel->OnZeroKey();
    EXPECT_EQ((Calls{"wheel mode off", "zero 0", "settings 0 1", "wheel mode on"}), host.TakeCalls());
    EXPECT_EQ(
        (Calls{"jog off 0 0 0 snap", "out 61 off", "out 67 off", "out 67 off", "out 61 on", "jog on 0 0.1 500 snap"}),
        machine.TakeCalls());
    EXPECT_EQ(Mode::Jog, wheel->GetMode());
}

// One key press under a given rule, enable state and machine state; expected holds all host calls
// the press may cause.
struct GuardCase {
    const char* name;
    bool rule, held, busy;
    std::function<void(HandWheel&)> key;
    Calls expected;
};

// With the rule on and enable not held, coolant and door do nothing, whereas home, park, origin
// and measure send a stop. Start on a busy machine is a stop too, and the rule does not hold that
// back. The door key also needs an idle machine, even with enable held; coolant does not.
TEST_F(HandWheelTest, KeysPassTheirGuards)
{
    const auto coolant = [](HandWheel& w) { w.OnCoolantKey(); };
    const auto door = [](HandWheel& w) { w.OnDoorKey(); };
    const auto home = [](HandWheel& w) { w.OnHomeKey(); };
    const auto park = [](HandWheel& w) { w.OnParkKey(); };
    const auto origin = [](HandWheel& w) { w.OnOriginKey(); };
    const auto measure = [](HandWheel& w) { w.OnMeasureKey(); };
    const auto start = [](HandWheel& w) { w.OnStartKey(); };
    const std::vector<GuardCase> cases = {
        {"coolant free", false, false, false, coolant, {"M8"}},
        {"coolant busy", false, false, true, coolant, {"M8"}},
        {"coolant locked", true, false, false, coolant, {}},
        {"coolant held", true, true, true, coolant, {"M8"}},
        {"door free", false, false, false, door, {"door"}},
        {"door busy", false, false, true, door, {}},
        {"door held busy", true, true, true, door, {}},
        {"door held", true, true, false, door, {"door"}},
        {"door locked", true, false, false, door, {}},
        {"home free", false, false, false, home, {"homing -1"}},
        {"home locked", true, false, false, home, {"stop"}},
        {"home held", true, true, false, home, {"homing -1"}},
        {"park locked", true, false, false, park, {"stop"}},
        {"park held", true, true, false, park, {"park"}},
        {"origin locked", true, false, false, origin, {"stop"}},
        {"origin free", false, false, false, origin, {"origin"}},
        {"measure locked", true, false, false, measure, {"stop"}},
        {"measure held", true, true, false, measure, {"macro 1"}},
        {"start busy", false, false, true, start, {"stop"}},
        {"start busy locked", true, false, true, start, {"stop"}},
        {"start idle locked", true, false, false, start, {}},
    };
    for (const GuardCase& c : cases) {
        machine.Clear();
        Make(0, c.rule);
        machine.busy = c.busy;
        // Gives the wheel a tick with the new busy state before any key arrives.
        wheel->Update();
        if (c.held)
            wheel->OnEnableKey(true);
        // Drops what the update and the enable key caused, so that the comparison sees the tested
        // key alone.
        host.TakeCalls();
        c.key(*wheel);
        EXPECT_EQ(c.expected, host.TakeCalls()) << c.name;
    }
}

// The start key only asks; the program starts when enable is pressed, and a second start key
// withdraws the question. The message is laid out in rows of 16 characters, hence the blanks
// inside it.
TEST_F(HandWheelTest, StartKeyAsksForConfirmationWithEnable)
{
    wheel->OnStartKey();
    EXPECT_EQ(Mode::ConfirmStart, wheel->GetMode());
    EXPECT_EQ(std::vector<int>{60}, machine.Lit());
    wheel->Update();
    EXPECT_EQ("Confirm start   with enable     button          ", wheel->LastText());
    wheel->OnStartKey(); // second press cancels
    EXPECT_EQ(Mode::Idle, wheel->GetMode());
    EXPECT_EQ(std::vector<int>{}, machine.Lit());
    EXPECT_EQ(Calls{}, host.calls);

    wheel->OnStartKey();
    wheel->OnEnableKey(true);
    EXPECT_EQ(Calls{"start"}, host.TakeCalls());
    EXPECT_EQ(Mode::Idle, wheel->GetMode());
    EXPECT_EQ(std::vector<int>{74}, machine.Lit());
    // Enable must be let go first, because the next confirmation needs a new press.
    wheel->OnEnableKey(false);

    // From an override the hand-set returns to it after the start.
    wheel->OnSpindleKey();
    wheel->OnStartKey();
    EXPECT_EQ(Mode::ConfirmStartSpindle, wheel->GetMode());
    EXPECT_EQ((std::vector<int>{60, 69}), machine.Lit());
    wheel->OnEnableKey(true);
    EXPECT_EQ(Mode::SpindleOverride, wheel->GetMode());
    EXPECT_EQ(Calls{"start"}, host.TakeCalls());
    EXPECT_EQ((std::vector<int>{69, 74}), machine.Lit());
}

// A start that is not allowed leaves the mode as it was, so jog mode is not lost to a confirmation
// that could lead nowhere.
TEST_F(HandWheelTest, StartKeyDoesNothingWhenStartIsNotAllowed)
{
    host.startEnabled = false;
    wheel->OnAxisKey();
    wheel->OnStartKey();
    EXPECT_EQ(Mode::Jog, wheel->GetMode());
}

// Enable is already held when the start key comes, so no confirmation mode is entered.
TEST_F(HandWheelTest, VariantOneWithEnableRuleStartsAtOnce)
{
    Make(1, true);
    wheel->OnEnableKey(true);
    wheel->OnStartKey();
    EXPECT_EQ(Calls{"start"}, host.calls);
    EXPECT_EQ(Mode::Idle, wheel->GetMode());
}

// The 30 updates split into 7 on, 7 off, 8 on, 7 off and 1 on. Only the opening run is one short
// of the usual eight.
TEST_F(HandWheelTest, VariantOneBlinksTheStartLedWhileConfirming)
{
    Make(1);
    wheel->OnStartKey();
    std::string pattern;
    for (int i = 0; i < 30; ++i) {
        wheel->Update();
        pattern += machine.outputs[60] == 1 ? '1' : '0';
    }
    // 7 ticks off (280 ms), 8 on (320 ms); nothing is sent to a display.
    EXPECT_EQ("111111100000001111111100000001", pattern);
    for (const std::string& call : machine.calls)
        EXPECT_EQ(std::string::npos, call.find("text")) << call;
}

// A low feed override is kept, as 40 shows, so that pressing enable does not speed up a feed
// turned far down; the spindle goes to 100 even from 30.
TEST_F(HandWheelTest, EnableResetsOverridesWithTheRuleOff)
{
    struct Case {
        bool feed;
        double before, after;
    };
    for (const Case& c :
         {Case{true, 40, 40}, Case{true, 80, 100}, Case{true, 120, 100}, Case{false, 30, 100}, Case{false, 140, 100}}) {
        Make();
        host.feedOverride = host.spindleOverride = c.before;
        c.feed ? wheel->OnFeedKey() : wheel->OnSpindleKey();
        wheel->OnEnableKey(true);
        EXPECT_EQ(c.after, c.feed ? host.feedOverride : host.spindleOverride) << c.before;
    }
    // Under the rule enable is held merely to work the hand-set, so it must not touch the
    // override: 80 stays.
    Make(0, true);
    host.feedOverride = 80;
    wheel->OnEnableKey(true);
    wheel->OnFeedKey();
    wheel->OnEnableKey(true);
    EXPECT_EQ(80, host.feedOverride);
}

// The first reading only sets the starting point, so the overrides stay at 77 until a knob is
// really moved.
TEST_F(HandWheelTest, PotentiometersSetOverridesAfterTheFirstReading)
{
    Make(1);
    machine.values[3] = 300;
    machine.values[4] = 900;
    host.feedOverride = host.spindleOverride = 77;
    wheel->Update();
    EXPECT_EQ(77, host.feedOverride);
    EXPECT_EQ(77, host.spindleOverride);

    // 605 lies within the dead band of 600; the centre 500 always counts.
    for (auto [raw, pct] : {std::pair{0, 0},
                            {250, 50},
                            {500, 100},
                            {750, 125},
                            {1000, 150},
                            {600, 110},
                            {605, 110},
                            {497, 99},
                            {500, 100}}) {
        // Feed has two slopes that meet at the centre: up to 500 the percentage is raw / 5, so 250
        // gives 50, and above it 100 + (raw - 500) / 10, so 750 gives 125. Fractions are cut off:
        // 497 is 99.4 and sets 99.
        machine.values[3] = raw;
        wheel->Update();
        EXPECT_EQ(pct, host.feedOverride) << raw;
    }
    for (auto [raw, pct] : {std::pair{0, 50}, {500, 100}, {1000, 150}, {1004, 150}, {990, 149}}) {
        // Spindle has one slope, 50 + raw / 10, so it cannot go below 50. 1004 is too close to
        // 1000 to count, while 990 is far enough away and gives 149.
        machine.values[4] = raw;
        wheel->Update();
        EXPECT_EQ(pct, host.spindleOverride) << raw;
    }
}

// Unlike the potentiometers, the switch is passed on from the very first reading, and position 0
// is reported like the others.
TEST_F(HandWheelTest, JogSwitchIsPassedOncePerPosition)
{
    Make(1);
    machine.values[5] = 3;
    Ticks(3);
    machine.values[5] = 0;
    Ticks(2);
    EXPECT_EQ((Calls{"jog speed 3", "jog speed 0"}), host.calls);
}

TEST_F(HandWheelTest, EnableRuleLocksThePotentiometers)
{
    Make(1, true);
    wheel->Update();
    machine.values[3] = 1000;
    machine.values[5] = 4;
    Ticks(2);
    EXPECT_EQ(100, host.feedOverride);
    EXPECT_EQ(Calls{}, host.calls);
    // The position chosen while locked was not marked as passed, so the first update after enable
    // delivers it.
    wheel->OnEnableKey(true);
    wheel->Update();
    EXPECT_EQ(Calls{"jog speed 4"}, host.calls);
}

// Twenty updates cover more than a full blink cycle of 15, so a blink still running would blank
// the value in at least one of them.
TEST_F(HandWheelTest, DisablingResetsAndStopsTheBlink)
{
    wheel->OnFeedKey();
    wheel->SetEnabled(false);
    EXPECT_EQ(Mode::Idle, wheel->GetMode());
    EXPECT_EQ(std::vector<int>{}, machine.Lit());
    wheel->OnAxisKey();
    for (int i = 0; i < 20; ++i) {
        wheel->Update();
        EXPECT_EQ("X:     0.0000 mm", Line(0)) << i;
    }
}

// Only an override can be kept; jog mode ends in idle even when asked to stay.
TEST_F(HandWheelTest, ResetKeepsAnOverrideModeOnlyWhenAsked)
{
    wheel->OnFeedKey();
    wheel->Reset(true);
    EXPECT_EQ(Mode::FeedOverride, wheel->GetMode());
    wheel->Reset(false);
    EXPECT_EQ(Mode::Idle, wheel->GetMode());
    wheel->OnAxisKey();
    wheel->Reset(true);
    EXPECT_EQ(Mode::Idle, wheel->GetMode());
    EXPECT_EQ(std::vector<int>{}, machine.Lit());
}

} // namespace
