/*
 * Checks the pendant in both directions: raw eight-byte reports become event lines and back-end
 * calls, and positions become a 21-byte frame that goes out as feature reports. The fixture hands
 * the pendant fake services, and its Report helper calls OnDataReport directly, so input is
 * handled on the test thread without a device. Results are read from the recording sink, the fake
 * back end or the fake HID system. Taking events empties the sink, so each comparison covers only
 * the reports since the one before.
 */
#include "handwheel/WirelessPendant.h"

#include "FakeHandWheelBackEnd.h"
#include "FakeHidSystem.h"
#include "RecordingSink.h"
#include "foundation/AxisVector.h"
#include "foundation/FakeClock.h"

#include <gtest/gtest.h>

#include <future>

namespace {

using Lines = std::vector<std::string>;
using Bytes = std::vector<uint8_t>;

class WirelessPendantTest : public ::testing::Test {
protected:
    // Must stay ahead of hid, which is built from it.
    FakeClock clock;
    FakeHidSystem hid{clock};
    FakeHandWheelBackEnd backEnd;
    RecordingSink main;
    AxisVector shown;
    bool work = true;
    bool inch = false;
    std::unique_ptr<WirelessPendant> pendant;

    // Axis 0 gets a maximum of 60 and axis 1 gets 120. The jog speeds expected below start from 40
    // and 80, two thirds of these.
    void SetUp() override
    {
        HandWheelServices services{hid,
                                   clock,
                                   [this] { return &backEnd; },
                                   [](int axis) { return 60.0 * (axis + 1); },
                                   [this](AxisVector& p) {
                                       // Read through this at each call, so a test can change
                                       // shown and work after the pendant exists.
                                       p = shown;
                                       return work;
                                   },
                                   [this] { return inch; }};
        pendant = std::make_unique<WirelessPendant>(&main, services);
        pendant->SetListenerEnabled(true, &main);
    }
    // The reset runs on a second thread so that this one can drive the fake clock until it has
    // finished; the zero wait only polls.
    void TearDown() override
    {
        auto gone = std::async(std::launch::async, [&] { pendant.reset(); });
        clock.RunUntil([&] { return gone.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    }
    // The wheel count travels as a two's complement byte, so -1 is sent as 0xFF.
    void Report(uint8_t btn1, uint8_t btn2, uint8_t step, uint8_t axis, int8_t wheel = 0)
    {
        const uint8_t r[8] = {4, 0, btn1, btn2, step, axis, static_cast<uint8_t>(wheel), 0};
        pendant->OnDataReport(r, 8, 0);
    }
    Lines Events() { return main.TakeEvents(); }
};

Bytes Encoded(double value)
{
    Bytes out(4);
    WirelessPendant::EncodeCoordinate(value, out.data());
    return out;
}

} // namespace

TEST(WirelessPendantFrame, CoordinateWords)
{
    // Two little-endian words: the integer part, then the fraction in ten-thousandths, rounded to
    // three decimals. 12.3456 gives 12 and 3460, which is 0x0D84.
    EXPECT_EQ((Bytes{0x0C, 0x00, 0x84, 0x0D}), Encoded(12.3456));
    // The sign is the top bit of the fraction word: 2500 is 0x09C4, and with 0x8000 it becomes
    // 0x89C4.
    EXPECT_EQ((Bytes{0x00, 0x00, 0xC4, 0x89}), Encoded(-0.25));
    // A negative value that rounds to zero keeps its sign bit.
    EXPECT_EQ((Bytes{0x00, 0x00, 0x00, 0x80}), Encoded(-0.0001));
    EXPECT_EQ((Bytes{0x00, 0x00, 0x00, 0x00}), Encoded(0.0));
    EXPECT_EQ((Bytes{0x2D, 0x01, 0x00, 0x00}), Encoded(300.9996)); // rounds up into the integer word
    EXPECT_EQ((Bytes{0x07, 0x00, 0x06, 0xA7}), Encoded(-7.9991));
}

TEST_F(WirelessPendantTest, FrameShowsModeCoordinatesAndOverrides)
{
    shown[0] = 12.3456;
    shown[1] = -0.25;
    shown[2] = 25.4;
    shown[3] = 1.0;
    shown[4] = 2.0;
    shown[5] = 3.0;
    const auto machine = pendant->BuildFrame(shown, false, false);
    // After the four leading bytes come X, Y and Z with four bytes each; 25.4 reads as 25 and 4000
    // (0x0FA0). The two 0x64 words are the overrides at 100.
    EXPECT_EQ((Bytes{0xFE, 0xFD, 0x00, 0x82, 0x0C, 0x00, 0x84, 0x0D, 0x00, 0x00, 0xC4,
                     0x89, 0x19, 0x00, 0xA0, 0x0F, 0x64, 0x00, 0x64, 0x00, 0x00}),
              Bytes(machine.begin(), machine.end()));
    // Inch divides the linear axes only; axis B selected shows A, B, C.
    const auto inchFrame = pendant->BuildFrame(shown, true, true);
    EXPECT_EQ(0x02, inchFrame[3]);
    // Z begins at byte 12, and 25.4 divided by 25.4 gives exactly 1.
    EXPECT_EQ((Bytes{0x01, 0x00, 0x00, 0x00}), Bytes(inchFrame.begin() + 12, inchFrame.begin() + 16));
    Report(0, 0, 13, 21);
    Report(15, 0, 13, 21); // step mode
    const auto rotary = pendant->BuildFrame(shown, true, true);
    // The value 0x02 of continuous mode has become 0x01 in step mode.
    EXPECT_EQ(0x01, rotary[3]);
    EXPECT_EQ((Bytes{0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00}),
              Bytes(rotary.begin() + 4, rotary.begin() + 16));
}

TEST_F(WirelessPendantTest, DisplayGoesOutAsThreeFeatureReportsAndStopsAtAFailure)
{
    hid.AddInterface("/dev/hidraw7", WirelessPendant::kVendorId, WirelessPendant::kProductId, 0, 2);
    // The interface has to be added first, or Init would find no device to open.
    ASSERT_TRUE(pendant->Init());
    // Init clears the display: six reports, the first with the header.
    auto sent = hid.FeatureReports();
    ASSERT_EQ(6u, sent.size());
    EXPECT_EQ((Bytes{6, 0xFE, 0xFD, 0x0F, 0, 0, 0, 0}), sent[0]);
    EXPECT_EQ((Bytes{6, 0, 0, 0, 0, 0, 0, 0}), sent[5]);
    shown[0] = 12.3456;
    EXPECT_TRUE(pendant->UpdateDisplay());
    sent = hid.FeatureReports();
    ASSERT_EQ(9u, sent.size());
    // The 21 bytes are cut into three pieces of seven, each behind a leading 6. The cut falls
    // inside the fraction word of X: 0x84 ends this report and 0x0D begins the next.
    EXPECT_EQ((Bytes{6, 0xFE, 0xFD, 0x00, 0x02, 0x0C, 0x00, 0x84}), sent[6]);
    EXPECT_EQ((Bytes{6, 0x0D, 0, 0, 0, 0, 0, 0}), sent[7]);
    EXPECT_EQ((Bytes{6, 0, 0, 0x64, 0, 0x64, 0, 0}), sent[8]);
    hid.FailFeatureReports(true);
    EXPECT_FALSE(pendant->UpdateDisplay());
    EXPECT_FALSE(pendant->ResetDisplay());
}

TEST_F(WirelessPendantTest, AxisChangeStopsTheJogAndDropsItsCounts)
{
    EXPECT_TRUE(pendant->IsWheelActive());
    // The five counts that arrive together with the selector change are dropped, so the counter
    // stays at 0.
    Report(0, 0, 14, 17, 5); // first report: a selector change
    EXPECT_EQ((Lines{"jog -1 step 0 speed 0 mode 0"}), Events());
    EXPECT_EQ(0, pendant->WheelCounter());
    Report(0, 0, 14, 17, 4); // X, continuous 5 % of 40
    EXPECT_EQ((Lines{"jog 0 step 0.1 speed 2 mode -1"}), Events());
    Report(0, 0, 14, 17, -1);
    // The back end receives the running position, not the single counts: 4, then 4 - 1 = 3.
    EXPECT_EQ((Lines{"pos 4", "pos 3"}), backEnd.Calls());
    EXPECT_EQ(Lines{}, Events());
    Report(0, 0, 14, 6, 0); // off
    Report(0, 0, 14, 6, 7);
    // Counts still add up while the selector is off, 3 + 7 = 10, but no position follows them to
    // the back end.
    EXPECT_EQ(10, pendant->WheelCounter());
    EXPECT_EQ((Lines{"pos 4", "pos 3"}), backEnd.Calls());
    EXPECT_EQ((Lines{"jog -1 step 0 speed 0 mode 0"}), Events());
    EXPECT_FALSE(pendant->IsWheelActive());
}

TEST_F(WirelessPendantTest, JogSettingsBySelectorAndMode)
{
    double speed = 0, step = 0;
    Report(0, 0, 0, 17);
    EXPECT_FALSE(pendant->GetJogSettings(speed, step)); // no selector code yet
    Report(0, 0, 0, 17, 3);
    EXPECT_EQ((Lines{"jog -1 step 0 speed 0 mode 0"}), Events()); // no jog-on without one
    Report(0, 0, 16, 18);                                         // Y: v = 80, continuous 30 %
    ASSERT_TRUE(pendant->GetJogSettings(speed, step));
    EXPECT_DOUBLE_EQ(24.0, speed);
    // In continuous mode the step is a twentieth of the speed: 24 / 20 = 1.2.
    EXPECT_DOUBLE_EQ(1.2, step);
    Report(15, 0, 13, 18); // step mode, 13
    Report(0, 0, 13, 18);
    ASSERT_TRUE(pendant->GetJogSettings(speed, step));
    // In step mode the speed is 2 % of 80, and the step no longer depends on it.
    EXPECT_DOUBLE_EQ(1.6, speed);
    EXPECT_DOUBLE_EQ(0.001, step);
}

TEST_F(WirelessPendantTest, KeysPressOnceAndOverridesStep)
{
    Report(0, 0, 14, 17);
    // Drops the jog stop that the first report causes.
    Events();
    for (int i = 0; i < 5; ++i) {
        Report(12, 4, 14, 17); // modifier + 4 is key 104
        Report(12, 4, 14, 17); // held: no second press
        Report(0, 0, 14, 17);
    }
    Lines expected;
    // Each press multiplies the feed by 1.1; the fifth would give 161.051 and is held at 150.
    for (const char* feed : {"110", "121", "133.1", "146.41", "150"}) {
        // The press shows up as the override change instead of a "key 104 down"; only the release
        // is a key line.
        expected.push_back(std::string("flags 2 feed ") + feed + " spindle 100");
        expected.push_back("key 104 up");
    }
    EXPECT_EQ(expected, Events());
    // Modifier + 5 is key 105; its release names 105.
    Report(12, 5, 14, 17);
    Report(0, 0, 14, 17);
    // The way down divides by 1.1: 150 / 1.1 = 136.364.
    EXPECT_EQ((Lines{"flags 2 feed 136.364 spindle 100", "key 105 up"}), Events());
    // Mode keys say nothing; key 1 names the axis.
    Report(14, 0, 14, 17);
    Report(0, 0, 14, 17);
    // The selector also moves from 17 to 18 here, so the jog stop comes ahead of the key press.
    Report(1, 0, 14, 18);
    Report(0, 0, 14, 18);
    EXPECT_EQ((Lines{"jog -1 step 0 speed 0 mode 0", "key 201 down", "key 1 up"}), Events());
}
