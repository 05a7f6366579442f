/*
 * Feeds raw nine-byte input reports to an AnalogueRemoteControl and checks the events it queues
 * and the output report it builds. Report packs knobs, joysticks, selector and keys into bytes and
 * calls OnDataReport directly, so most tests need no open device. Queued events arrive in the sink
 * as text, and TakeEvents hands over what has gathered so far, which is why tests call it to drop
 * set-up events before the step they check. The display tests change the shared state first and
 * then read the text lines and LED bytes from BuildReport or from the fake HID system.
 */
#include "handwheel/AnalogueRemoteControl.h"

#include "FakeHandWheelBackEnd.h"
#include "FakeHidSystem.h"
#include "RecordingSink.h"
#include "foundation/FakeClock.h"
#include "parameters/AxisMapping.h"

#include <gtest/gtest.h>

#include <future>

namespace {

using Lines = std::vector<std::string>;

// Masks over the 24 key bits that Report spreads over bytes 6 to 8, low byte first: 0x2 and 0x20
// land in byte 6, while 0x200 lands in byte 7 as 0x02.
constexpr uint32_t kModeKey = 0x2, kPageKey = 0x20, kShift = 0x200;

class AnalogueRemoteControlTest : public ::testing::Test {
protected:
    FakeClock clock;
    FakeHidSystem hid{clock};
    FakeHandWheelBackEnd backEnd;
    RecordingSink main;
    RemoteDisplayState state;
    std::unique_ptr<AnalogueRemoteControl> rc;

    // Builds the control for the given axis numbers; a shorter list is filled up with zeros, so
    // {1, 2, 3} passes nine entries. A test may call it again after SetUp to replace the control
    // with one for another axis table.
    void Make(const std::array<int, 9>& names)
    {
        auto mapping = std::make_shared<AxisMapping>();
        mapping->Assign(names.data());
        // Channel 1 gets 200 and the others 100, so an expected speed also tells which axis was
        // used: 5 % gives 5 on X and 10 on Y.
        HandWheelServices services{hid, clock, [this] { return &backEnd; },
                                   [](int channel) { return channel == 1 ? 200.0 : 100.0; }};
        services.remoteDisplayState = [this] { return state; };
        services.axisMapping = mapping;
        rc = std::make_unique<AnalogueRemoteControl>(&main, services);
        rc->SetListenerEnabled(true, &main);
    }
    void SetUp() override { Make({1, 2, 3}); } // X, Y, Z
    // The control is destroyed on a second thread while this one moves the fake clock, because a
    // destructor that waits on that clock would otherwise never return.
    void TearDown() override
    {
        auto gone = std::async(std::launch::async, [&] { rc.reset(); });
        clock.RunUntil([&] { return gone.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    }
    void Report(uint8_t feed, uint8_t spindle, uint8_t j1, uint8_t j2, uint8_t selector, uint32_t keys = 0)
    {
        const uint8_t r[9] = {0,
                              feed,
                              spindle,
                              j1,
                              j2,
                              selector,
                              static_cast<uint8_t>(keys),
                              static_cast<uint8_t>(keys >> 8),
                              static_cast<uint8_t>(keys >> 16)};
        rc->OnDataReport(r, 9, 0);
    }
    // Knobs at 100 %, joysticks centred, selector 2.
    void Rest(uint32_t keys = 0) { Report(170, 170, 0, 0, 2, keys); }
    // Presses and releases the mode key, which takes a new control from continuous to step mode,
    // then drops the events. A failed ASSERT here leaves only this helper, not the calling test.
    void StepMode()
    {
        Rest(kModeKey);
        Rest();
        ASSERT_FALSE(rc->IsContinuous());
        main.TakeEvents();
    }
    std::string Line(const AnalogueRemoteControl::OutputReport& r, int line) const
    {
        return std::string(r.begin() + 1 + 16 * line, r.begin() + 17 + 16 * line);
    }
};

// The byte range 0 to 255 maps linearly to 0 to 150 %: 170 / 255 * 150 = 100.
TEST(AnalogueRemoteControlKnob, ScalesTo150)
{
    for (auto [b, pct] : {std::pair{0, 0.0}, {170, 100.0}, {255, 150.0}, {85, 50.0}})
        EXPECT_DOUBLE_EQ(pct, AnalogueRemoteControl::ScaleKnob(b)) << b;
}

TEST_F(AnalogueRemoteControlTest, KnobsQueueOnlyTheirChanges)
{
    const uint8_t shortReport[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    rc->OnDataReport(shortReport, 8, 0);
    EXPECT_EQ(Lines{}, main.TakeEvents());

    Report(170, 0, 0, 0, 0); // feed knob at the start value 0xAA: no feed event
    EXPECT_EQ(Lines{"flags 4 feed 100 spindle 0"}, main.TakeEvents());
    // Only the flagged value follows its knob: flag 2 marks the feed, and the spindle reads 100 in
    // this event although its knob stands at 0. Joystick 1 at 120 adds no key because the mode is
    // still continuous.
    Report(255, 0, 120, 0, 0);
    EXPECT_EQ(Lines{"flags 2 feed 150 spindle 100"}, main.TakeEvents());
    Report(255, 0, 0, 255, 0); // joysticks only
    EXPECT_EQ(Lines{}, main.TakeEvents());
}

TEST_F(AnalogueRemoteControlTest, JoysticksAreDirectionKeysInStepModeOnly)
{
    Rest();
    main.TakeEvents();
    Report(170, 170, 127, 0, 2); // continuous: full deflection queues nothing
    Rest();
    EXPECT_EQ(Lines{}, main.TakeEvents());

    StepMode();
    Report(170, 170, 127, 0, 2);
    // X: 5 % of 100, step 0.1 on selector 2.
    EXPECT_EQ(Lines{"key 102 down speed 5 step 0.1"}, main.TakeEvents());
    Report(170, 170, 110, 0, 2); // same direction: nothing
    EXPECT_EQ(Lines{}, main.TakeEvents());
    // The old direction must be released before the new one is pressed, so that two direction keys
    // are not down at once.
    Report(170, 170, 0, 0xFF, 2); // over to joystick 2 negative: Y, 5 % of 200
    EXPECT_EQ((Lines{"key 102 up", "key 103 down speed 10 step 0.1"}), main.TakeEvents());
    Report(170, 170, 127, 0xFF, 2); // both: release, no press
    EXPECT_EQ(Lines{"key 103 up"}, main.TakeEvents());
    Report(170, 170, 127, 0, 2); // speed 1 again after the lower of both
    EXPECT_EQ(Lines{"key 102 down"}, main.TakeEvents());
}

TEST_F(AnalogueRemoteControlTest, JoystickThresholds)
{
    StepMode();
    struct Case {
        uint8_t byte;
        bool counts;
    };
    // Positive deflection counts from 101 to 127. Negative deflection carries bit 7 as its sign
    // and the amount below it: 228 is 128 + 100 and does not count, 229 is 128 + 101 and does.
    for (const Case c : {Case{100, false}, {101, true}, {127, true}, {128, false}, {228, false}, {229, true}}) {
        Report(170, 170, c.byte, 0, 2);
        EXPECT_EQ(c.counts ? 1u : 0u, main.TakeEvents().size()) << int(c.byte);
        // Back to centre so that the next case starts with no direction held; the release this may
        // queue is dropped.
        Rest();
        main.TakeEvents();
    }
}

TEST_F(AnalogueRemoteControlTest, PageKeyWalksTheAxisTable)
{
    StepMode();
    Rest(kPageKey);
    Rest();
    // A page holds two axes and is named by its first index, so the page after X and Y starts at 2
    // with Z alone.
    EXPECT_EQ(2, rc->Page());
    Report(170, 170, 127, 0, 2);
    EXPECT_EQ(Lines{"key 122 down speed 5 step 0.1"}, main.TakeEvents());
    Rest();
    Report(170, 170, 0, 127, 2); // no second axis on this page
    // This release comes from the Rest before the last report; joystick 2 itself adds nothing.
    EXPECT_EQ(Lines{"key 122 up"}, main.TakeEvents());

    state.workPosition[2] = -1.5;
    // The knobs stood at 100 % from the start: no event yet, so 0 % is shown.
    const auto report = rc->BuildReport(state);
    EXPECT_EQ("Z:  -1.500 F  0%", Line(report, 0));
    EXPECT_EQ("           S  0%", Line(report, 1));
    EXPECT_EQ(0.0, rc->Speed2());

    Rest(kPageKey); // past the end: back to page 0
    EXPECT_EQ(0, rc->Page());
}

TEST_F(AnalogueRemoteControlTest, JogSettingsFollowSelectorAndMode)
{
    StepMode();
    EXPECT_DOUBLE_EQ(5.0, rc->Speed1());
    EXPECT_DOUBLE_EQ(10.0, rc->Speed2());
    EXPECT_DOUBLE_EQ(0.1, rc->Step());
    // The selector picks a percentage of the axis speed and, in step mode, a step: position 0
    // gives 2 % and 0.001, position 6 gives 100 % and no step.
    Report(170, 170, 0, 0, 0);
    EXPECT_DOUBLE_EQ(2.0, rc->Speed1());
    EXPECT_DOUBLE_EQ(0.001, rc->Step());
    Report(170, 170, 0, 0, 6);
    EXPECT_DOUBLE_EQ(100.0, rc->Speed1());
    EXPECT_DOUBLE_EQ(0.0, rc->Step());
    // The same report changes the mode and the selector, and both take effect: 30 % of 100 and of
    // 200, with the step at 0.
    Report(170, 170, 0, 0, 3, kModeKey); // continuous, selector 3
    EXPECT_DOUBLE_EQ(30.0, rc->Speed1());
    EXPECT_DOUBLE_EQ(60.0, rc->Speed2());
    EXPECT_DOUBLE_EQ(0.0, rc->Step());
}

TEST_F(AnalogueRemoteControlTest, KeysWithShiftAndOneEventPerChange)
{
    Rest();
    main.TakeEvents();
    Rest(0x800 | 0x400); // entries 0 and 2
    EXPECT_EQ((Lines{"key 1 down", "key 3 down"}), main.TakeEvents());
    Rest(kShift); // released under shift: the codes that were pressed
    EXPECT_EQ((Lines{"key 1 up", "key 3 up"}), main.TakeEvents());
    // Shift gives one of the two earlier keys another code, 103 instead of 3, while the other
    // stays at 1.
    Rest(kShift | 0x800 | 0x400 | 0x80);
    EXPECT_EQ((Lines{"key 1 down", "key 103 down", "key 111 down"}), main.TakeEvents());
    Rest(kShift | 0x800 | 0x400 | 0x80); // held: nothing
    EXPECT_EQ(Lines{}, main.TakeEvents());
}

TEST_F(AnalogueRemoteControlTest, ModeKeyStopsARunningWheelJogFirst)
{
    Rest();
    main.TakeEvents();
    backEnd.jogOn = true;
    // Runs on its own thread because OnDataReport does not return while the back-end reports a
    // running jog, and only this test can clear jogOn.
    auto report = std::async(std::launch::async, [&] { Rest(kModeKey | 0x40); });
    // The reader waits for the back-end, and only then decodes the later key.
    EXPECT_EQ(Lines{"jog -1 step 0 speed 0 mode 0"}, FirstEvents(main));
    EXPECT_EQ(std::future_status::timeout, report.wait_for(std::chrono::milliseconds(0)));
    backEnd.jogOn = false;
    // With no device open, RunUntil counts the report thread as the one expected waiter and
    // advances the clock for it until its wait ends.
    hid.RunUntil([&] { return report.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    report.get();
    EXPECT_EQ(Lines{"key 9 down"}, main.TakeEvents());
}

TEST_F(AnalogueRemoteControlTest, LedWordAndDisplay)
{
    state.spindleOn = true;
    state.coolantOn = true;
    state.tool = 7;
    state.workOffset = 1;
    state.workPosition[0] = 12.3456;
    state.workPosition[1] = -2.5;
    StepMode();
    auto report = rc->BuildReport(state);
    EXPECT_EQ(0x02, report[49]);
    EXPECT_EQ(0x10, report[50]);
    EXPECT_EQ(0x0D, report[51]);
    EXPECT_EQ("X:  12.346 F  0%", Line(report, 0));
    EXPECT_EQ("Y:  -2.500 S  0%", Line(report, 1));
    EXPECT_EQ("          T7 G54", Line(report, 2));

    Rest(kModeKey | kShift);
    report = rc->BuildReport(state);
    // The mode key with shift adds 0x18 to the first LED byte, 0x02 becoming 0x1A; the second byte
    // stays as it was.
    EXPECT_EQ(0x1A, report[49]);
    EXPECT_EQ(0x10, report[50]);
}

// In inch display a linear axis reads in inch with four decimals; a rotary
// axis keeps its degrees.
TEST_F(AnalogueRemoteControlTest, DisplayInInch)
{
    Make({1, 4}); // X, A
    ASSERT_EQ(2u, rc->Axes().size());
    // Positions are stored by channel, so the index is taken from the axis table and not from the
    // order of the names given to Make.
    state.workPosition[rc->Axes()[0].channel] = -50.8;
    state.workPosition[rc->Axes()[1].channel] = 90.0;
    state.inch = true;
    StepMode();
    const auto report = rc->BuildReport(state);
    // -50.8 mm / 25.4 = -2 inch. The first ten characters hold the axis name and value; the knob
    // text after them is left out of the check.
    EXPECT_EQ("X: -2.0000", Line(report, 0).substr(0, 10));
    EXPECT_EQ("A:  90.000", Line(report, 1).substr(0, 10));
}

TEST_F(AnalogueRemoteControlTest, EmptyAxisTableShowsBlankLines)
{
    // Without axes, neither a deflected joystick nor the page key may select anything: the page
    // stays 0, the speed is 0 and the position part of both lines is blank.
    Make({0});
    EXPECT_TRUE(rc->Axes().empty());
    StepMode();
    Report(170, 170, 127, 0, 2);
    Rest(kPageKey);
    const auto report = rc->BuildReport(state);
    EXPECT_EQ("           F  0%", Line(report, 0));
    EXPECT_EQ("           S  0%", Line(report, 1));
    EXPECT_EQ(0, rc->Page());
    EXPECT_EQ(0.0, rc->Speed1());
}

TEST_F(AnalogueRemoteControlTest, SendsChangesAndRepeatsEvery150thRefresh)
{
    hid.AddInterface("/dev/hidraw5", AnalogueRemoteControl::kVendorId, AnalogueRemoteControl::kProductId, 0);
    EXPECT_TRUE(rc->UpdateDisplay()); // not connected: nothing sent, nothing recorded
    EXPECT_TRUE(hid.FeatureReports().empty());
    ASSERT_TRUE(rc->Init());
    rc->UpdateDisplay();
    ASSERT_EQ(1u, hid.FeatureReports().size());
    EXPECT_EQ(53u, hid.FeatureReports()[0].size());
    EXPECT_EQ(0, hid.FeatureReports()[0][0]);
    // These 149 refreshes carry unchanged content and send nothing; the one after them is the
    // 150th since the last send and repeats the report.
    for (int i = 0; i < 149; ++i)
        rc->UpdateDisplay();
    EXPECT_EQ(1u, hid.FeatureReports().size());
    rc->UpdateDisplay();
    EXPECT_EQ(2u, hid.FeatureReports().size());

    hid.FailFeatureReports(true);
    state.tool = 3;
    rc->UpdateDisplay();
    hid.FailFeatureReports(false);
    rc->UpdateDisplay(); // the failed report was not taken as sent
    ASSERT_EQ(3u, hid.FeatureReports().size());
    // Byte 0, then two lines of 16 characters, then column 11 of the third line, which is the tool
    // digit after the T.
    EXPECT_EQ('3', hid.FeatureReports()[2][1 + 32 + 11]);
    rc->UpdateDisplay();
    EXPECT_EQ(3u, hid.FeatureReports().size());
}

} // namespace
