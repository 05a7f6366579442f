/*
 * Drives a CablePendant with six-byte input reports and checks three outlets: the events queued to
 * the main window, the calls made on the back-end, and the frame built for the pendant's display.
 * Most tests call OnDataReport directly through Report; the last two open a fake HID interface, so
 * that the pendant's own reader takes timed reports from a script. Reports build on each other,
 * since the pendant keeps the selector, held keys, wheel counter and jog state between them. The
 * order of events within one report is part of what is checked, above all that a jog ends before a
 * key event follows.
 */
#include "handwheel/CablePendant.h"

#include "FakeHandWheelBackEnd.h"
#include "FakeHidSystem.h"
#include "RecordingSink.h"
#include "foundation/AxisVector.h"
#include "foundation/FakeClock.h"
#include "handwheel/HalvedAxisOffset.h"
#include "handwheel/WheelJogRights.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <thread>

namespace {

using Lines = std::vector<std::string>;
using Bytes = std::vector<uint8_t>;

// Selector bytes as they stand in a report: kX, kY and kA choose axis index 0, 1 and 3, while the
// other three choose no axis for the wheel.
constexpr uint8_t kOff = 0, kX = 17, kY = 18, kA = 24, kSpindle = 20, kFeed = 21;

class CablePendantTest : public ::testing::Test {
protected:
    FakeClock clock;
    FakeHidSystem hid{clock};
    FakeHandWheelBackEnd backEnd;
    RecordingSink main;
    std::vector<int> halved;
    std::vector<std::pair<int, int>> stepAsked;
    std::unique_ptr<CablePendant> pendant;
    // Stays null in the base fixture, where counts reach the back-end without a rights check; a
    // derived fixture sets it before calling this SetUp.
    std::shared_ptr<WheelJogRights> rights;

    void SetUp() override
    {
        HandWheelServices services{hid, clock, [this] { return &backEnd; }, [](int) { return 60.0; }};
        services.jogRights = rights;
        // Notes each question for a step, and answers with different values for level 1 and the
        // rest, so a test can tell from the frame which level was used.
        services.jogStep = [this](int axis, int level) {
            stepAsked.emplace_back(axis, level);
            return level == 1 ? 0.01 : 0.1;
        };
        services.halveAxis = [this](int axis) { halved.push_back(axis); };
        pendant = std::make_unique<CablePendant>(&main, services);
        pendant->SetListenerEnabled(true, &main);
    }
    // Destroying the pendant may wait on the fake clock, so it happens on a second thread while
    // this one keeps the clock moving.
    void TearDown() override
    {
        auto gone = std::async(std::launch::async, [&] { pendant.reset(); });
        clock.RunUntil([&] { return gone.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    }
    // One key slot, the selector and the signed wheel counts since the last report; -1 travels as
    // 0xFF. A key is released by sending a report without it.
    void Report(uint8_t key, uint8_t selector, int8_t wheel = 0)
    {
        const uint8_t r[6] = {4, key, 0, selector, static_cast<uint8_t>(wheel), 0};
        pendant->OnDataReport(r, 6, 77);
    }
    Bytes At(const CablePendant::Frame& f, size_t offset, size_t n) const
    {
        return Bytes(f.begin() + static_cast<long>(offset), f.begin() + static_cast<long>(offset + n));
    }
};

TEST(CablePendantSteps, StepIndexThresholds)
{
    // The values lie on and between the steps to pin the limits: 0.75 still gives index 9 and 0.76
    // already gives 10.
    const std::pair<double, int> cases[] = {{0.0, 0},  {0.0025, 0}, {0.005, 1}, {0.0075, 2}, {0.01, 3},
                                            {0.02, 4}, {0.03, 5},   {0.04, 6},  {0.05, 7},   {0.1, 8},
                                            {0.5, 9},  {0.75, 9},   {0.76, 10}, {1.0, 10}};
    for (const auto& [step, index] : cases)
        EXPECT_EQ(index, CablePendant::StepIndex(step)) << step;
}

TEST(CablePendantHalfKey, OffsetMakesTheAxisReadHalf)
{
    const AxisVector offset = [] {
        AxisVector o;
        o[0] = 20;
        o[1] = 5;
        return o;
    }();
    const auto toWork = [&](const AxisVector& m) { return m - offset; };
    const auto toMachine = [&](const AxisVector& w) { return w + offset; };
    AxisVector machine;
    machine[0] = 100;
    machine[1] = 7;
    // X works out as 100 - 20 = 80 in work coordinates, half of that is 40, and the zero that
    // makes machine 100 read 40 is 60.
    const AxisVector result = HalvedAxisOffset(machine, offset, 0, toWork, toMachine);
    EXPECT_DOUBLE_EQ(60.0, result[0]); // X reads 40, half of 80
    EXPECT_DOUBLE_EQ(5.0, result[1]);  // Y keeps its zero
    EXPECT_DOUBLE_EQ(40.0, (machine - result)[0]);
}

TEST_F(CablePendantTest, FrameIsByteExact)
{
    AxisVector work, machine;
    work[0] = 12.3456;
    machine[1] = -0.25;
    machine[3] = 90.0;
    pendant->SetJogStep(0.01);
    auto frame = pendant->BuildFrame(machine, work, 1500.7, -1000.0, true, false);
    EXPECT_EQ((Bytes{0xFE, 0xFD, 0x0F}), At(frame, 0, 3));
    // Work X, rounded to three decimals as 12.346: the whole part 12 in two bytes, then the
    // fraction in ten-thousandths, 3460 = 0x0D84, low byte first.
    EXPECT_EQ((Bytes{0x0C, 0x00, 0x84, 0x0D}), At(frame, 3, 4));
    // Machine Y follows the three work axes and machine X. The sign is the top bit of the
    // fraction: 2500 is 0x09C4, and with 0x8000 it becomes 0x89C4.
    EXPECT_EQ((Bytes{0x00, 0x00, 0xC4, 0x89}), At(frame, 19, 4));
    EXPECT_EQ((Bytes{0x64, 0x00, 0x64, 0x00}), At(frame, 27, 4)); // overrides 100 %
    // The feed is cut, not rounded: 1500.7 gives 1500 = 0x05DC.
    EXPECT_EQ((Bytes{0xDC, 0x05}), At(frame, 31, 2));             // feed 1500
    // Unlike the positions, the spindle speed is a plain two's complement number: -1000 is 0xFC18.
    EXPECT_EQ((Bytes{0x18, 0xFC}), At(frame, 33, 2));             // spindle -1000
    EXPECT_EQ(0x53, frame[35]);                                   // homed, step index 3
    EXPECT_EQ(0, frame[36]);
    EXPECT_EQ(Bytes(5, 0), At(frame, 37, 5));

    Report(0, kA);
    Report(0, kA, 1); // jog started
    frame = pendant->BuildFrame(machine, work, 0, 0, false, true);
    EXPECT_EQ(0x63, frame[35]);
    EXPECT_EQ(0x80, frame[36]);
    // With the selector on A, the fourth axis takes the place of X in the frame while Y keeps its
    // own.
    EXPECT_EQ((Bytes{0x5A, 0x00, 0x00, 0x00}), At(frame, 15, 4)); // A unconverted, first
    // Three decimals hold in inch too: -0.25 / 25.4 is about -0.0098, which rounds to -0.010 and
    // is sent as 100 = 0x64 with the sign bit.
    EXPECT_EQ((Bytes{0x00, 0x00, 0x64, 0x80}), At(frame, 19, 4)); // -0.25 mm = -0.0098 in
}

TEST_F(CablePendantTest, AxisKeysNameXUntilTheSelectorMoves)
{
    Report(1, kOff);
    Report(7, kOff);
    Report(0, kOff);
    EXPECT_EQ((Lines{"key 200 down", "key 200 up", "key 100 down", "key 100 up"}), main.TakeEvents());
    Report(0, kY);
    main.TakeEvents();
    Report(7, kY);
    Report(0, kSpindle);
    // The release takes its code from the selector of its own report: the spindle position names
    // no axis, so it comes as key 0 and not 101. The jog end goes ahead of the key event.
    EXPECT_EQ((Lines{"key 101 down", "jog -1 step 0 speed 0 mode 0", "key 0 up"}), main.TakeEvents());
}

TEST_F(CablePendantTest, SelectorChangeEndsTheJogAndDropsItsCounts)
{
    // A selector change queues a jog end even when no jog was running, and the wheel byte of that
    // report is dropped so that a turn made while switching does not move the new axis.
    Report(0, kX, 3); // the counts of the change count nowhere
    EXPECT_EQ((Lines{"jog -1 step 0 speed 0 mode 0"}), main.TakeEvents());
    EXPECT_EQ(Lines{}, backEnd.Calls());
    EXPECT_EQ(0, pendant->WheelCounter());
    EXPECT_TRUE(pendant->IsWheelActive());

    Report(0, kX, 2);
    Report(0, kX, -1);
    EXPECT_EQ((Lines{"jog 0 step 0 speed 0 mode 0"}), main.TakeEvents()); // one jog-on
    // The back-end gets the running counter and not the single counts: 2, then 2 - 1 = 1.
    EXPECT_EQ((Lines{"pos 2", "pos 1"}), backEnd.Calls());
}

// The user's jog rights are asked at each count: a count of an axis the user
// may not jog never reaches the machine, and a new user's first count asks
// for the jog again.
class CablePendantRightsTest : public CablePendantTest {
protected:
    void SetUp() override
    {
        // Must be in place before the base SetUp, which copies the pointer into the services the
        // pendant is built with.
        rights = std::make_shared<WheelJogRights>();
        CablePendantTest::SetUp();
    }
};

TEST_F(CablePendantRightsTest, CountsFollowTheCurrentUsersJogRights)
{
    Report(0, kX);
    main.TakeEvents();
    Report(0, kX, 2); // before any user: nothing permitted
    EXPECT_EQ(Lines{}, backEnd.Calls());
    EXPECT_EQ((Lines{"jog 0 step 0 speed 0 mode 0"}), main.TakeEvents()); // the main window refuses it

    // Bit n of the mask permits axis n. A new Publish also makes the next count ask for the jog
    // again, even with the axis still refused.
    rights->Publish(1u << 1); // Y only
    Report(0, kX, 1);
    EXPECT_EQ(Lines{}, backEnd.Calls());
    EXPECT_EQ((Lines{"jog 0 step 0 speed 0 mode 0"}), main.TakeEvents());

    rights->Publish(1u << 0); // X
    Report(0, kX, 1);
    Report(0, kX, 1);
    // Refused counts still add to the counter, so the first permitted position is 2 + 1 + 1 = 4
    // and not 1.
    EXPECT_EQ((Lines{"pos 4", "pos 5"}), backEnd.Calls());
    EXPECT_EQ((Lines{"jog 0 step 0 speed 0 mode 0"}), main.TakeEvents()); // once per user

    rights->Publish(0);
    Report(0, kX, 1);
    EXPECT_EQ((Lines{"pos 4", "pos 5"}), backEnd.Calls());
}

TEST_F(CablePendantTest, WheelAtOffOrOnAnOverride)
{
    Report(0, kOff, 5); // the selector has not changed: still off
    EXPECT_EQ(5, pendant->WheelCounter());
    EXPECT_EQ((Lines{"flags 64 feed 100 spindle 100"}), main.TakeEvents());
    EXPECT_FALSE(pendant->IsWheelActive());

    Report(0, kSpindle);
    main.TakeEvents();
    Report(0, kSpindle, 3);
    // One count is worth half a percent: 100 + 3 * 0.5 = 101.5.
    EXPECT_DOUBLE_EQ(101.5, pendant->SpindleOverride());
    EXPECT_EQ((Lines{"flags 4 feed 100 spindle 101.5"}), main.TakeEvents());
    for (int i = 0; i < 3; ++i)
        Report(0, kSpindle, 127);
    // Three times 127 counts would add 190.5, so the override stops at 150. The next loop takes
    // off up to 256 from there and stops at 0.
    EXPECT_DOUBLE_EQ(150.0, pendant->SpindleOverride());
    for (int i = 0; i < 4; ++i)
        Report(0, kSpindle, -128);
    EXPECT_DOUBLE_EQ(0.0, pendant->SpindleOverride());

    Report(0, kFeed);
    Report(0, kFeed, -20);
    EXPECT_DOUBLE_EQ(90.0, pendant->FeedOverride());
    Report(23, kFeed); // reset key on the feed override
    EXPECT_DOUBLE_EQ(100.0, pendant->FeedOverride());
    EXPECT_EQ(0x64, pendant->BuildFrame({}, {}, 0, 0, false, false)[27]);
}

TEST_F(CablePendantTest, StepLevelSwitchesOnReleaseAndAsksForTheStep)
{
    Report(0, kY);
    main.TakeEvents();
    Report(13, kY);
    // Pressing the key changes nothing yet; the level moves on the release, which is also when the
    // step for axis 1 at level 1 is asked for.
    EXPECT_EQ(0, pendant->StepLevel());
    Report(0, kY);
    EXPECT_EQ(1, pendant->StepLevel());
    EXPECT_EQ((Lines{"key 0 down", "key 0 up"}), main.TakeEvents());
    EXPECT_EQ((std::vector<std::pair<int, int>>{{1, 1}}), stepAsked);
    // The answer 0.01 has step index 3, and the high half of the byte is 0 because the axes are
    // not homed and no jog has started.
    EXPECT_EQ(0x03, pendant->BuildFrame({}, {}, 0, 0, false, false)[35]);
    Report(0, kY, 4);
    EXPECT_EQ((Lines{"jog 1 step 0 speed 0 mode 1"}), main.TakeEvents());
}

TEST_F(CablePendantTest, KeyChangesInOneReportComeInTableOrder)
{
    Report(1, kOff); // position 2
    main.TakeEvents();
    Report(22, kOff); // position 1 pressed, position 2 released
    // Events follow the key's position in the table, not press before release or the reverse: here
    // the press comes first, in the next report the release does.
    EXPECT_EQ((Lines{"key 2 down", "key 200 up"}), main.TakeEvents());
    Report(16, kOff);
    EXPECT_EQ((Lines{"key 2 up", "key 18 down"}), main.TakeEvents());
}

TEST_F(CablePendantTest, HalfKeyActsOnTheSelectedAxis)
{
    Report(6, kOff); // the axis index starts at X
    Report(0, kOff);
    EXPECT_EQ(std::vector<int>{0}, halved);
    Report(0, kSpindle); // no axis
    Report(6, kSpindle);
    // The key held at the spindle position is let go in the very report that turns to A, and this
    // halves nothing; the single 3 in the list belongs to the press and release on A that follow.
    Report(0, kA);
    Report(6, kA);
    Report(0, kA);
    EXPECT_EQ((std::vector<int>{0, 3}), halved);
}

TEST_F(CablePendantTest, StopKeyEndsARunningJogBeforeItsEvent)
{
    Report(0, kX);
    Report(0, kX, 1);
    main.TakeEvents();
    backEnd.jogOn = true;
    // The stop key's report waits until the back-end leaves the jog, so it needs its own thread
    // while the test looks at the queue and then clears jogOn.
    auto report = std::async(std::launch::async, [&] { Report(3, kX); });
    EXPECT_EQ(Lines{"jog -1 step 0 speed 0 mode 0"}, FirstEvents(main));
    backEnd.jogOn = false;
    hid.RunUntil([&] { return report.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    report.get();
    EXPECT_EQ(Lines{"key 5 down"}, main.TakeEvents());
    Report(0, kX, 1); // a new jog-on after the stop
    // Within one report the wheel counts are handled before the keys, so the new jog request
    // precedes the release of the stop key.
    EXPECT_EQ((Lines{"jog 0 step 0 speed 0 mode 0", "key 5 up"}), main.TakeEvents());
}

TEST_F(CablePendantTest, RecordedSessionAndDisplayThroughTheReader)
{
    hid.AddInterface("/dev/hidraw7", CablePendant::kVendorId, CablePendant::kProductId, 0);
    ASSERT_TRUE(pendant->Init());
    hid.Load("0 /dev/hidraw7 04 00 00 11 00 00\n"  // selector X
             "20 /dev/hidraw7 04 00 00 11 02 00\n" // two counts
             "40 /dev/hidraw7 04 02 00 11 00 00\n" // key at position 3
             "60 /dev/hidraw7 04 00 00 11 00 00\n" // released
             "80 /dev/hidraw7 04 00 00 11 00\n");  // short: ignored
    // ScriptDone turns true when the last report is taken, which may be before it is handled.
    // Moving on to 200 ms needs the reader to be waiting again, so by then the handling is over.
    hid.RunUntil([&] { return hid.ScriptDone() && clock.NowMicros() > 200000; });
    EXPECT_EQ((Lines{"jog -1 step 0 speed 0 mode 0", "jog 0 step 0 speed 0 mode 0", "key 4 down", "key 4 up"}),
              main.TakeEvents());
    EXPECT_EQ((Lines{"pos 2"}), backEnd.Calls());

    ASSERT_TRUE(pendant->UpdateDisplay());
    const auto reports = hid.FeatureReports();
    // The frame of 42 bytes goes out in six reports, each with report number 6 and seven frame
    // bytes.
    ASSERT_EQ(6u, reports.size());
    for (const auto& r : reports) {
        ASSERT_EQ(8u, r.size());
        EXPECT_EQ(6, r[0]);
    }
    EXPECT_EQ((Bytes{6, 0xFE, 0xFD, 0x0F, 0, 0, 0, 0}), reports[0]);
    // The sixth report starts at frame byte 5 * 7 = 35, the one with the jog state and step index.
    EXPECT_EQ(0x60, reports[5][1]); // jog started, step index 0

    hid.FailFeatureReports(true);
    EXPECT_FALSE(pendant->UpdateDisplay());
    EXPECT_EQ(6u, hid.FeatureReports().size()); // the frame ends at the failed report
}

// A report read while the pendant is being removed must not reach the
// machine after the removal has ended the wheel jog.
TEST_F(CablePendantTest, ReportReadDuringRemovalNeverReachesTheMachine)
{
    hid.AddInterface("/dev/hidraw7", CablePendant::kVendorId, CablePendant::kProductId, 0);
    ASSERT_TRUE(pendant->Init());
    hid.Load("0 /dev/hidraw7 04 00 00 11 00 00\n"); // selector X
    hid.RunUntil([&] { return hid.ScriptDone(); });
    // The script counts as done once the report is taken; only a reader that waits again has also
    // handled it, and its events can then be dropped.
    hid.AwaitQuiet(); // the report has been handled
    main.TakeEvents();
    backEnd.jogOn = true;
    // Due 20 ms ahead on a clock that nobody moves yet, so the reader cannot take it before the
    // removal has begun.
    hid.Load("20 /dev/hidraw7 04 00 00 11 02 00\n"); // two counts, waiting in the reader

    auto gone = std::async(std::launch::async, [&] { pendant.reset(); });
    const auto jogEnded = [&] {
        const Lines calls = backEnd.Calls();
        return std::find(calls.begin(), calls.end(), "jog off 0") != calls.end();
    };
    // Uses real time, because the fake clock must stand still until the jog has ended; the limit
    // keeps a failure from looping forever.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!jogEnded() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_TRUE(jogEnded());
    // Now the clock moves and the waiting counts fall due while the removal is still finishing; a
    // "pos 2" among the calls would show that they got through.
    hid.RunUntil([&] { return gone.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    gone.get();

    EXPECT_EQ(Lines{"jog off 0"}, backEnd.Calls());
    EXPECT_EQ(Lines{}, main.TakeEvents());
}

} // namespace
