#include "handwheel/RemoteControl.h"

#include "FakeHidSystem.h"
#include "RecordingSink.h"
#include "foundation/FakeClock.h"

#include <gtest/gtest.h>

#include <future>

namespace {

using Lines = std::vector<std::string>;

class RemoteControlTest : public ::testing::Test {
protected:
    FakeClock clock;
    FakeHidSystem hid{clock};
    RecordingSink main;
    RemoteDisplayState state;
    bool rapid = true;
    std::unique_ptr<RemoteControl> rc;

    void SetUp() override
    {
        // Largest maximum velocity 90: V = 60.
        HandWheelServices services{hid, clock, [] { return nullptr; },
                                   [](int axis) { return axis == 2 ? 90.0 : 30.0; }};
        services.remoteDisplayState = [this] { return state; };
        services.jogRapid = [this] { return rapid; };
        rc = std::make_unique<RemoteControl>(&main, services);
        rc->SetListenerEnabled(true, &main);
    }
    void TearDown() override
    {
        auto gone = std::async(std::launch::async, [&] { rc.reset(); });
        clock.RunUntil([&] { return gone.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    }
    void Report(uint8_t feed, uint8_t spindle, uint8_t jog, uint8_t step, uint32_t keys = 0)
    {
        const uint8_t r[8] = {0,
                              feed,
                              spindle,
                              jog,
                              step,
                              static_cast<uint8_t>(keys),
                              static_cast<uint8_t>(keys >> 8),
                              static_cast<uint8_t>(keys >> 16)};
        rc->OnDataReport(r, 8, 0);
    }
    Lines Events() { return main.TakeEvents(); }
};

} // namespace

TEST(RemoteControlCurves, OverrideCurve)
{
    const std::pair<int, double> cases[] = {{0, 0.0},       {64, 50.0},     {127, 99.21875}, {128, 100.0},
                                            {129, 100.394}, {254, 149.606}, {255, 150.0}};
    for (const auto& [b, percent] : cases)
        EXPECT_NEAR(percent, RemoteControl::OverrideCurve(b), 0.0005) << b;
}

TEST(RemoteControlCurves, JogCurveWithV60)
{
    const std::pair<int, double> cases[] = {{0, 0.0},      {1, 0.0833},  {102, 29.97}, {103, 30.0},
                                            {150, 39.276}, {254, 59.80}, {255, 60.0}};
    for (const auto& [b, speed] : cases)
        EXPECT_NEAR(speed, RemoteControl::JogCurve(b, 60.0), 0.005) << b;
    EXPECT_EQ(0.0, RemoteControl::JogCurve(200, 0.0));
    EXPECT_EQ(0.0, RemoteControl::JogCurve(200, -5.0));
}

TEST_F(RemoteControlTest, FirstReportSetsEveryKnobThenOnlyChanges)
{
    Report(128, 255, 255, 5);
    EXPECT_EQ((Lines{"flags 30 feed 100 spindle 150"}), Events());
    rapid = false;
    Report(128, 255, 254, 5, 0x400000); // key entry 0 pressed
    EXPECT_EQ((Lines{"flags 8 feed 100 spindle 100", "key 1 down"}), Events());
    Report(64, 255, 254, 5, 0x400000); // held key: feed only
    Report(64, 255, 254, 5);
    EXPECT_EQ((Lines{"flags 2 feed 50 spindle 100", "flags 0 feed 100 spindle 100", "key 1 up"}), Events());
    const uint8_t nine[9] = {};
    rc->OnDataReport(nine, 9, 0);
    EXPECT_EQ(Lines{}, Events());
}

TEST_F(RemoteControlTest, PagesChangeKeyCodesAndReleaseHeldOnes)
{
    Report(128, 128, 0, 0, 0xC); // axis position 0
    EXPECT_EQ((Lines{"flags 30 feed 100 spindle 100", "key 100 down"}), Events());
    // Entry 8 and the page key: the page's release of position 0 is 100 up; K now matches no
    // position, and the recorded selection is released under the new page.
    Report(128, 128, 0, 0, 0x40 | 0x20);
    EXPECT_EQ(
        (Lines{"flags 0 feed 100 spindle 100", "key 9 down", "key 100 up", "key 9 up", "key 19 down", "key 200 up"}),
        Events());
    EXPECT_EQ(1, rc->Page());
    Report(128, 128, 0, 0, 0x40);
    Report(128, 128, 0, 0, 0x40 | 0x20);
    Report(128, 128, 0, 0, 0x40);
    Report(128, 128, 0, 0, 0x40 | 0x20);
    EXPECT_EQ(0, rc->Page());
    Lines keys;
    for (const std::string& l : Events())
        if (l.rfind("key", 0) == 0)
            keys.push_back(l);
    EXPECT_EQ((Lines{"key 19 up", "key 29 down", "key 29 up", "key 9 down"}), keys);
}

TEST_F(RemoteControlTest, DisplayLines)
{
    state.axisNameUsed[0] = state.axisNameUsed[1] = state.axisNameUsed[2] = true;
    state.workPosition[0] = 1.0;
    state.workPosition[1] = -2.5;
    state.workPosition[2] = 7.0;
    state.tool = 1;
    state.workOffset = 1;
    // Jog knob at the top with rapid off: V = 60 per second, shown per minute.
    rapid = false;
    Report(128, 255, 255, 0);
    auto lines = rc->BuildLines(state);
    EXPECT_EQ("X:   1.000 F100%", lines[0]);
    EXPECT_EQ("Y:  -2.500 S150%", lines[1]);
    EXPECT_EQ("Jog: 3600 T1 G54", lines[2]);
    // Page 1 shows Z and nothing beside the spindle text; unusual offsets.
    Report(128, 255, 255, 0, 0x20);
    state.workOffset = 7;
    lines = rc->BuildLines(state);
    EXPECT_EQ("Z:   7.000 F100%", lines[0]);
    EXPECT_EQ("           S150%", lines[1]);
    EXPECT_EQ("G5X", lines[2].substr(13));
    state.workOffset = 8;
    EXPECT_EQ("G92", rc->BuildLines(state)[2].substr(13));
    state.workOffset = 9;
    EXPECT_EQ("G??", rc->BuildLines(state)[2].substr(13));
}

// In inch display the linear axes read in inch with four decimals and the jog
// speed in inch per minute; a rotary axis keeps its degrees.
TEST_F(RemoteControlTest, DisplayLinesInInch)
{
    state.axisNameUsed[0] = state.axisNameUsed[3] = true;
    state.workPosition[0] = -50.8;
    state.workPosition[3] = 90.0;
    state.inch = true;
    // Jog knob at the top with rapid off: 3600 mm/min.
    rapid = false;
    Report(128, 255, 255, 0);
    const auto lines = rc->BuildLines(state);
    EXPECT_EQ("X: -2.0000", lines[0].substr(0, 10));
    EXPECT_EQ("A:  90.000", lines[1].substr(0, 10));
    EXPECT_EQ("Jog:  142", lines[2].substr(0, 9));
}

TEST_F(RemoteControlTest, LinesGoOutOnceAndAgainAfterAFailureOrReconnect)
{
    hid.AddInterface("/dev/hidraw3", RemoteControl::kVendorId, RemoteControl::kProductId, 0);
    EXPECT_TRUE(rc->UpdateDisplay()); // not connected: nothing sent
    EXPECT_TRUE(hid.FeatureReports().empty());
    ASSERT_TRUE(rc->Init());
    rc->UpdateDisplay();
    ASSERT_EQ(3u, hid.FeatureReports().size());
    const auto first = hid.FeatureReports()[0];
    ASSERT_EQ(18u, first.size());
    EXPECT_EQ(0, first[0]);
    EXPECT_EQ(1, first[1]);
    rc->UpdateDisplay();
    EXPECT_EQ(3u, hid.FeatureReports().size());
    // A failed line is not cached: it goes out when the device takes it again.
    state.tool = 5;
    hid.FailFeatureReports(true);
    rc->UpdateDisplay();
    hid.FailFeatureReports(false);
    rc->UpdateDisplay();
    ASSERT_EQ(4u, hid.FeatureReports().size());
    EXPECT_EQ(3, hid.FeatureReports()[3][1]);
    // A reconnection forgets what the device showed.
    rc->OnConnect(true);
    rc->UpdateDisplay();
    EXPECT_EQ(7u, hid.FeatureReports().size());
}

TEST(RemoteControlLeds, LedWordOfTheModalBits)
{
    const struct {
        uint32_t bits;
        uint16_t word;
    } cases[] = {{0, 0},
                 {1u << 0, 0x0200}, // M3
                 {1u << 1, 0x4000}, // M4
                 {1u << 2, 0x1000}, // M7
                 {1u << 3, 0x4000}, // M8 shares the M4 LED
                 {1u << 6, 0x0800}, // G43
                 {(1u << 1) | (1u << 3), 0x4000},
                 {(1u << 0) | (1u << 2) | (1u << 6) | (1u << 9), 0x1A00}};
    for (const auto& c : cases)
        EXPECT_EQ(RemoteControl::LedWord(c.bits), c.word) << c.bits;
}

TEST_F(RemoteControlTest, LedsGoOutOnChangeAndAgainEveryHundredFiftiethUpdate)
{
    hid.AddInterface("/dev/hidraw3", RemoteControl::kVendorId, RemoteControl::kProductId, 0);
    ASSERT_TRUE(rc->Init());
    // The LED reports among the feature reports (display lines are 1 to 3).
    auto leds = [&] {
        std::vector<std::vector<uint8_t>> out;
        for (const auto& r : hid.FeatureReports())
            if (r.size() == 18 && (r[1] == 0 || r[1] == 5))
                out.emplace_back(r.begin(), r.begin() + 4);
        return out;
    };
    rc->UpdateDisplay();
    EXPECT_TRUE(leds().empty()) << "all off, as the device starts";

    state.modeBits = (1u << 0) | (1u << 3); // M3 and M8
    rc->UpdateDisplay();
    ASSERT_EQ(leds().size(), 1u);
    EXPECT_EQ(leds()[0], (std::vector<uint8_t>{0, 5, 0x42, 0x00}));
    for (int i = 1; i < RemoteControl::LedRepeatUpdates; ++i)
        rc->UpdateDisplay();
    EXPECT_EQ(leds().size(), 1u) << "unchanged: not before the 150th update";
    rc->UpdateDisplay();
    ASSERT_EQ(leds().size(), 2u);
    EXPECT_EQ(leds()[1], (std::vector<uint8_t>{0, 0, 0x42, 0x00})) << "the repeat";

    // A change the device did not take goes out at the next update.
    state.modeBits = 0;
    hid.FailFeatureReports(true);
    rc->UpdateDisplay();
    hid.FailFeatureReports(false);
    rc->UpdateDisplay();
    ASSERT_EQ(leds().size(), 3u);
    EXPECT_EQ(leds()[2], (std::vector<uint8_t>{0, 5, 0x00, 0x00}));
}
