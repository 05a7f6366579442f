/*
 * Feeds RadioHandWheel raw reports and checks the events its listener gets, the calls it makes to
 * the back-end and the jog settings it derives. Data and Wheel call the report handlers directly;
 * only the last test goes through Init and the HID reader. Keys and selectors are remembered from
 * report to report, so a test has to choose axis and selector before wheel counts can jog. Where a
 * report waits for a jog to end, it runs on a second thread while the test thread acts.
 */
#include "handwheel/RadioHandWheel.h"

#include "FakeHandWheelBackEnd.h"
#include "FakeHidSystem.h"
#include "RecordingSink.h"
#include "foundation/FakeClock.h"

#include <gtest/gtest.h>

#include <future>

namespace {

using Lines = std::vector<std::string>;

class RadioHandWheelTest : public ::testing::Test {
protected:
    FakeClock clock;
    FakeHidSystem hid{clock};
    FakeHandWheelBackEnd backEnd;
    RecordingSink main;
    std::unique_ptr<RadioHandWheel> wheel;

    void SetUp() override
    {
        // Maximum velocity 60 on X, 120 on Y, ...
        HandWheelServices services{hid, clock, [this] { return &backEnd; }, [](int axis) { return 60.0 * (axis + 1); }};
        wheel = std::make_unique<RadioHandWheel>(&main, services);
        // Without an enabled listener the wheel reports are ignored.
        wheel->SetListenerEnabled(true, &main);
    }
    // Open readers end at their next read time-out, so the fake time moves.
    void TearDown() override
    {
        auto gone = std::async(std::launch::async, [&] { wheel.reset(); });
        clock.RunUntil([&] { return gone.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    }
    void Data(uint8_t b5, uint8_t b6, uint8_t b7)
    {
        const uint8_t r[9] = {0, 0, 0, 0, 0, b5, b6, b7, 0};
        wheel->OnDataReport(r, 9, 0);
    }
    void Wheel(int8_t jog, int8_t feed = 0, int8_t spindle = 0)
    {
        // The casts keep the bit pattern, so -2 travels as 0xFE; the bytes not named are zero.
        const uint8_t r[9] = {0, static_cast<uint8_t>(jog), static_cast<uint8_t>(feed), static_cast<uint8_t>(spindle)};
        wheel->OnWheelReport(r, 9, 0);
    }
    Lines Events() { return main.TakeEvents(); }
};

} // namespace

TEST_F(RadioHandWheelTest, EveryChangedKeyBitIsOneEventInTableOrder)
{
    // Axis Y selected (byte 7 0x08); keys 100 (7:0x40), 104 (5:0x20), 120+axis (5:0x04) set.
    Data(0x24, 0x00, 0x48);
    // Axis Y is number 1, hence 121. The order is the table's, not that of the key numbers.
    EXPECT_EQ((Lines{"key 100 up", "key 121 up", "key 104 up"}), Events());
    // Released bits read as pressed keys; an unchanged report says nothing.
    Data(0x00, 0x00, 0x08);
    EXPECT_EQ((Lines{"key 100 down", "key 121 down", "key 104 down"}), Events());
    Data(0x00, 0x00, 0x08);
    EXPECT_EQ(Lines{}, Events());
    // Axis OFF gives 119 and 109.
    Data(0x44, 0x01, 0x01);
    EXPECT_EQ((Lines{"key 101 up", "key 119 up", "key 109 up", "key 108 up"}), Events());
}

TEST_F(RadioHandWheelTest, OtherLengthsAreIgnored)
{
    const uint8_t r[9] = {0, 0xFF, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0};
    wheel->OnDataReport(r, 8, 0);
    wheel->OnWheelReport(r, 8, 0);
    // The length is more than the array holds, so the handler must turn the report away by its
    // length before reading a byte.
    wheel->OnWheelReport(r, 10, 0);
    EXPECT_EQ(Lines{}, Events());
    EXPECT_EQ(0, wheel->WheelPosition());
}

TEST_F(RadioHandWheelTest, JogSettingsPerSelector)
{
    struct Case {
        uint8_t byte6;
        double speed, step;
    };
    // X: v = 2/3 of 60 = 40.
    const Case cases[] = {
        {0x04 | 0x20, 4.0, 0.1},  // continuous, selector 1: step 0.0025 v
        {0x04 | 0x10, 20.0, 1.0}, // selector 2
        {0x04 | 0x08, 36.0, 1.8}, // selector 3
        {0x40 | 0x20, 2.0, 0.01}, // step mode
        {0x40 | 0x10, 2.0, 0.1},  {0x40 | 0x08, 2.0, 1.0},
    };
    // In continuous mode speed and step follow v = 40: selector 1 gives speed 0.1 v, selector 2
    // gives 0.5 v and step 0.025 v, selector 3 gives 0.9 v and 0.045 v. In step mode the speed
    // stays at 2 and the selector changes only the step.
    for (const Case& c : cases) {
        Data(0, c.byte6, 0x10);
        double speed = -1, step = -1;
        ASSERT_TRUE(wheel->GetJogSettings(speed, step)) << int(c.byte6);
        EXPECT_DOUBLE_EQ(c.speed, speed) << int(c.byte6);
        EXPECT_DOUBLE_EQ(c.step, step) << int(c.byte6);
    }
}

TEST_F(RadioHandWheelTest, SmallContinuousStepIsRaised)
{
    // This wheel never ran Init, so no open reader has to time out and the clock need not move.
    wheel.reset();
    HandWheelServices services{hid, clock, [this] { return &backEnd; }, [](int) { return 1.5; }};
    wheel = std::make_unique<RadioHandWheel>(&main, services);
    Data(0, 0x24, 0x10);
    double speed = 0, step = 0;
    ASSERT_TRUE(wheel->GetJogSettings(speed, step));
    EXPECT_DOUBLE_EQ(0.1, speed);
    // v is 2/3 of 1.5 = 1, so the step would be 0.0025; it is raised to 0.01, while the speed
    // stays 0.1 v.
    EXPECT_DOUBLE_EQ(0.01, step);
}

TEST_F(RadioHandWheelTest, WheelCountsJogOnlyWithAxisAndSelector)
{
    Wheel(5);            // axis X, selector unset: counts only
    Data(0, 0x00, 0x00); // axis OFF
    Wheel(5);
    EXPECT_EQ(Lines{}, Events());
    EXPECT_EQ(10, wheel->WheelPosition());
    // With the axis OFF the position counts on to 10, but the back-end is not told.
    EXPECT_EQ((Lines{"pos 5"}), backEnd.Calls());

    Data(0, 0x14, 0x08); // Y, continuous, selector 2
    Wheel(3);
    EXPECT_EQ((Lines{"pos 5", "pos 13"}), backEnd.Calls());
    // For Y, v is 2/3 of 120 = 80, so selector 2 gives speed 40 and step 0.025 * 80 = 2. The
    // position is 5 + 5 + 3 = 13.
    EXPECT_EQ((Lines{"jog 1 step 2 speed 40 mode -1"}), Events());
    EXPECT_TRUE(wheel->IsWheelActive());
    // Once the back-end says the jog is on, further counts send the position but no new jog event.
    backEnd.jogOn = true;
    Wheel(-2);
    EXPECT_EQ((Lines{"pos 5", "pos 13", "pos 11"}), backEnd.Calls());
    EXPECT_EQ(Lines{}, Events());
}

TEST_F(RadioHandWheelTest, JogOffWaitIsBounded)
{
    Data(0, 0x24, 0x10);
    Wheel(1);
    Events();
    backEnd.jogOn = true; // and nobody ends it
    const int64_t t0 = clock.NowMicros();
    // A zero count ends the jog and then waits for the back-end to report it off, so the call
    // blocks until the clock is moved.
    auto report = std::async(std::launch::async, [&] { Wheel(0); });
    clock.RunUntil([&] { return report.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    EXPECT_EQ(JogOffWait::kMaxMicros, clock.NowMicros() - t0);
    EXPECT_EQ((Lines{"jog -1 step 0 speed 0 mode 0"}), Events());
    EXPECT_FALSE(wheel->IsWheelActive());
}

TEST_F(RadioHandWheelTest, SelectorChangeEndsTheJog)
{
    Data(0, 0x24, 0x10);
    Wheel(1);
    Events();
    // The GUI thread ends the jog at the first check of the wait.
    backEnd.jogOn = true;
    auto report = std::async(std::launch::async, [&] { Data(0, 0x14, 0x10); });
    // The report must be inside its wait before the jog is cleared, or the test would not show
    // that the wait notices the change.
    clock.AwaitWaiters(1);
    backEnd.jogOn = false;
    clock.AdvanceMicros(10000);
    report.get();
    EXPECT_EQ((Lines{"jog -1 step 0 speed 0 mode 0"}), Events());
}

TEST_F(RadioHandWheelTest, OverridesAreClampedAndResetByTheKey)
{
    // One count is worth 3, so 100 + 3 * 10 = 130.
    Wheel(0, 10, 0);
    Wheel(0, 10, 0);  // 160 -> 150
    Wheel(0, 0, -40); // spindle 100 - 120 -> 0
    // The key resets the feed only; the spindle stays at 0.
    Data(0, 0, 0x02);
    EXPECT_EQ((Lines{"flags 2 feed 130 spindle 100", "flags 2 feed 150 spindle 100", "flags 4 feed 150 spindle 0",
                     "flags 2 feed 100 spindle 0"}),
              Events());
}

TEST_F(RadioHandWheelTest, DisabledDeviceIgnoresTheWheel)
{
    wheel->SetListenerEnabled(false, &main);
    Wheel(4, 5, 5);
    EXPECT_EQ(0, wheel->WheelPosition());
    wheel->SetListenerEnabled(true, &main);
    Wheel(0, 1, 0);
    // 103 is 100 + 3 * 1: the 5 feed counts sent while disabled were dropped, not saved up.
    EXPECT_EQ((Lines{"flags 2 feed 103 spindle 100"}), Events());
}

TEST_F(RadioHandWheelTest, ShutdownStopsTheJogFromTheCallingThread)
{
    Data(0, 0x24, 0x10);
    Wheel(1);
    backEnd.jogOn = true;
    auto report = std::async(std::launch::async, [&] { Wheel(0); });
    clock.AwaitWaiters(1);
    // The wait ends without the clock moving.
    wheel->Shutdown();
    // Nobody moves the clock, so this would hang if Shutdown left the wait running.
    report.get();
    EXPECT_FALSE(backEnd.jogOn);
    // The stop goes to the back-end as a direct call, so it does not depend on the listener
    // handling an event.
    EXPECT_EQ("jog off 0", backEnd.Calls().back());
    EXPECT_FALSE(wheel->IsConnected());
}

TEST_F(RadioHandWheelTest, RecordedSessionThroughTheReader)
{
    hid.AddInterface("/dev/hidraw1", RadioHandWheel::kVendorId, RadioHandWheel::kProductId, 0);
    hid.AddInterface("/dev/hidraw2", RadioHandWheel::kVendorId, RadioHandWheel::kProductId, 1);
    ASSERT_TRUE(wheel->Init());
    hid.Load("0 /dev/hidraw1 00 00 00 00 00 00 24 10 00\n"    // X, continuous, selector 1
             "20 /dev/hidraw2 00 02 00 00 00 00 00 00 00\n"   // two counts
             "40 /dev/hidraw2 00 FF 01 00 00 00 00 00 00\n"   // one back, feed +3
             "60 /dev/hidraw1 00 00 00 00 00 00 24 10 00\n"   // repeated: not delivered
             "80 /dev/hidraw2 00 00 00 00 00 00 00 00 00\n"); // quiet: filtered
    // Runs on well past the last report, so that one passed by mistake would still be recorded.
    hid.RunUntil([&] { return hid.ScriptDone() && clock.NowMicros() > 1200000; });
    // Two counts, then 0xFF read as -1: positions 2 and 1.
    EXPECT_EQ((Lines{"pos 2", "pos 1"}), backEnd.Calls());
    // The back-end's jog never starts here, so the second counts announce it again.
    EXPECT_EQ(
        (Lines{"jog 0 step 0.1 speed 4 mode -1", "jog 0 step 0.1 speed 4 mode -1", "flags 2 feed 103 spindle 100"}),
        Events());
    EXPECT_TRUE(wheel->IsConnected());
}
