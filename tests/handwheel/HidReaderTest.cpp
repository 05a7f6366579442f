/*
 * Drives HidReader against a fake HID system and a fake clock, so that filters, time-outs and
 * reconnections can be checked to the millisecond. Start creates the reader with callbacks that
 * record into rec, Replay plays a script of timed reports, and StopReader ends the readers so that
 * the records can be compared without the lock. A call that waits on fake time runs on a second
 * thread while the test thread moves the clock.
 */
#include "handwheel/HidReader.h"

#include "FakeHidSystem.h"
#include "foundation/FakeClock.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <mutex>
#include <sstream>

namespace {

constexpr uint16_t kVid = 0x04D8;
constexpr uint16_t kPid = 0x0666;

std::string ToHex(const uint8_t* r, int n)
{
    std::ostringstream out;
    for (int i = 0; i < n; ++i) {
        char b[4];
        // The buffer just fits a space, two digits and the terminator. The first byte gets no
        // space, so the result reads like the reports in the scripts.
        std::snprintf(b, sizeof b, i ? " %02X" : "%02X", r[i]);
        out << b;
    }
    return out.str();
}

// What the callbacks received, with the fake time of each call in ms.
struct Recorder {
    // Mutable because the const getters lock it too.
    mutable std::mutex mutex;
    std::vector<std::pair<int64_t, std::string>> data, wheel;
    std::vector<bool> connects;
    FakeClock* clock = nullptr;
    int64_t start = 0;

    // Takes no lock: the callbacks call it with the mutex already held, and locking a std::mutex
    // twice on one thread is undefined. The clock must be set first, which Start does before it
    // creates the reader.
    int64_t Ms() const { return (clock->NowMicros() - start) / 1000; }
    size_t DataCount() const
    {
        std::lock_guard<std::mutex> l(mutex);
        return data.size();
    }
    std::vector<bool> Connects() const
    {
        std::lock_guard<std::mutex> l(mutex);
        return connects;
    }
};

class HidReaderTest : public ::testing::Test {
protected:
    FakeClock clock;
    FakeHidSystem hid{clock};
    Recorder rec;
    // Declared last and so destroyed first, before the recorder, HID system and clock that it
    // uses.
    std::unique_ptr<HidReader> reader;

    void Start(HidMode mode, bool withIds = true)
    {
        rec.clock = &clock;
        reader = std::make_unique<HidReader>(
            hid, clock, mode,
            [this](const uint8_t* r, int n, int) {
                std::lock_guard<std::mutex> l(rec.mutex);
                rec.data.emplace_back(rec.Ms(), ToHex(r, n));
            },
            [this](bool on) {
                std::lock_guard<std::mutex> l(rec.mutex);
                rec.connects.push_back(on);
            },
            [this](const uint8_t* r, int n, int) {
                std::lock_guard<std::mutex> l(rec.mutex);
                rec.wheel.emplace_back(rec.Ms(), ToHex(r, n));
            });
        // Reading is on before the readers start, so none waits for it.
        reader->EnableReading(true);
        // Nothing is searched until the ids are set, so a test that passes false can act before
        // any node is opened.
        if (withIds)
            reader->SetVidPid(kVid, kPid);
    }
    bool Connect() { return reader->WaitConnected(); }
    // A failed ASSERT_TRUE only leaves this helper, which is why callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to end the test as well.
    void StartSingle()
    {
        hid.AddInterface("/dev/hidraw0", kVid, kPid, -1);
        Start(HidMode::Single);
        ASSERT_TRUE(Connect());
    }
    // Readers end at their next read time-out, so the fake time has to move.
    void StopReader()
    {
        reader->RequestStop();
        // Stop blocks until the readers have ended, so it gets its own thread while this one moves
        // the time; wait_for with zero only asks whether it is done.
        auto stop = std::async(std::launch::async, [&] { reader->Stop(); });
        clock.RunUntil([&] { return stop.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    }
    // Tests that stopped the reader themselves still come through here, so RequestStop and Stop
    // have to bear a second call.
    void TearDown() override
    {
        if (reader)
            StopReader();
    }
    void Replay(const std::string& script, int64_t untilMs)
    {
        // Set before the script is loaded, so that the recorded times can be compared with the
        // times written in it.
        rec.start = clock.NowMicros();
        hid.Load(script);
        hid.RunUntil([&] { return hid.ScriptDone() && rec.Ms() >= untilMs; });
    }
};

using Timed = std::vector<std::pair<int64_t, std::string>>;

} // namespace

TEST_F(HidReaderTest, InterfaceModeSplitsDataAndWheelWithTheirFilters)
{
    hid.AddInterface("/dev/hidraw1", kVid, kPid, 0);
    hid.AddInterface("/dev/hidraw2", kVid, kPid, 1);
    // Same vendor but another product id, so this node must never be opened.
    hid.AddInterface("/dev/hidraw3", kVid, 0x1234, 0);
    Start(HidMode::Interfaces);
    ASSERT_TRUE(Connect());
    // The data report at 50 ms repeats the first and is dropped, while the wheel report repeated
    // at 70 ms is passed.
    Replay("0 /dev/hidraw1 00 00 00 00 00 00 00 10 00\n"
           "50 /dev/hidraw1 00 00 00 00 00 00 00 10 00\n"
           "60 /dev/hidraw2 00 02 00 00 00 00 00 00 00\n"
           "70 /dev/hidraw2 00 02 00 00 00 00 00 00 00\n"
           "1570 /dev/hidraw2 00 00 00 00 00 00 00 00 00\n"
           "2071 /dev/hidraw2 00 00 00 00 00 00 00 00 00\n"
           "2100 /dev/hidraw1 00 00 00 00 00 00 00 08 00\n",
           2500);
    StopReader();
    EXPECT_EQ((Timed{{0, "00 00 00 00 00 00 00 10 00"}, {2100, "00 00 00 00 00 00 00 08 00"}}), rec.data);
    // The zero report 1500 ms after the last delivery is dropped, 2001 ms after it passes.
    EXPECT_EQ((Timed{{60, "00 02 00 00 00 00 00 00 00"},
                     {70, "00 02 00 00 00 00 00 00 00"},
                     {2071, "00 00 00 00 00 00 00 00 00"}}),
              rec.wheel);
    // One false before anything is open, then one true for each of the two nodes.
    EXPECT_EQ((std::vector<bool>{false, true, true}), rec.connects);
    EXPECT_EQ(0, hid.OpenCount("/dev/hidraw3"));
    EXPECT_EQ(0, hid.OpenHandles());
}

TEST_F(HidReaderTest, IdleInterfaceDoesNotDelayTheOther)
{
    hid.AddInterface("/dev/hidraw1", kVid, kPid, 0);
    hid.AddInterface("/dev/hidraw2", kVid, kPid, 1);
    Start(HidMode::Interfaces);
    ASSERT_TRUE(Connect());
    std::string script;
    Timed expected;
    // 25 reports at 5, 13, ... 197 ms. The digit 1 + t % 7 is never zero and differs from the one
    // before (6, 7, 1, ...), so no filter can drop a report. The exact times would show any wait
    // on the idle node.
    for (int t = 5; t <= 200; t += 8) {
        const std::string r = "00 0" + std::to_string(1 + t % 7) + " 00 00";
        script += std::to_string(t) + " /dev/hidraw2 " + r + "\n";
        expected.emplace_back(t, r);
    }
    Replay(script, 300);
    StopReader();
    EXPECT_EQ(expected, rec.wheel);
    EXPECT_TRUE(rec.data.empty());
}

TEST_F(HidReaderTest, RepeatedErrorsResetAndAReplugReconnects)
{
    ASSERT_NO_FATAL_FAILURE(StartSingle());
    Replay("0 /dev/hidraw0 00 01 02\n"
           "100 /dev/hidraw0 unplug\n"
           "5000 /dev/hidraw0 replug\n"
           "5600 /dev/hidraw0 00 01 02\n",
           5700);
    EXPECT_TRUE(reader->IsConnected());
    StopReader();
    // 101 failed reads are borne, the 102nd resets.
    EXPECT_EQ(102, hid.FailedReads("/dev/hidraw0"));
    // The second false is the reset after the unplug, the second true the reopened node.
    EXPECT_EQ((std::vector<bool>{false, true, false, true}), rec.connects);
    EXPECT_EQ(2, hid.OpenCount("/dev/hidraw0"));
    // The first report after the reconnection passes although it repeats.
    EXPECT_EQ((Timed{{0, "00 01 02"}, {5600, "00 01 02"}}), rec.data);
    EXPECT_EQ(0, hid.OpenHandles());
}

TEST_F(HidReaderTest, OnlyConsecutiveErrorsCount)
{
    ASSERT_NO_FATAL_FAILURE(StartSingle());
    // Each run of 101 errors stays one short of a reset. Were the count not cleared by the good
    // report between them, the first error of the second run would be the 102nd and would close
    // the node.
    Replay("0 /dev/hidraw0 error 101\n"
           "3000 /dev/hidraw0 00 05\n"
           "3100 /dev/hidraw0 error 101\n"
           "6000 /dev/hidraw0 00 06\n",
           6100);
    StopReader();
    EXPECT_EQ(202, hid.FailedReads("/dev/hidraw0"));
    EXPECT_EQ((std::vector<bool>{false, true}), rec.connects);
    EXPECT_EQ(1, hid.OpenCount("/dev/hidraw0"));
    EXPECT_EQ((Timed{{3000, "00 05"}, {6000, "00 06"}}), rec.data);
}

TEST_F(HidReaderTest, SingleModeKeepsTheLastPathAndClosesTheOthers)
{
    hid.AddInterface("/dev/hidraw4", kVid, kPid, -1);
    hid.AddInterface("/dev/hidraw5", kVid, kPid, -1);
    Start(HidMode::Single);
    ASSERT_TRUE(Connect());
    // Set by hand, as this test loads its script without Replay. It runs on to 200 ms to give a
    // report from hidraw4 time to turn up.
    rec.start = clock.NowMicros();
    hid.Load("10 /dev/hidraw4 00 01\n"
             "10 /dev/hidraw5 00 02\n");
    // hidraw4's report is never read: its handle was replaced and closed.
    hid.RunUntil([&] { return rec.DataCount() >= 1 && rec.Ms() >= 200; });
    EXPECT_EQ(1, hid.OpenHandles());
    StopReader();
    EXPECT_EQ((Timed{{10, "00 02"}}), rec.data);
    EXPECT_EQ((std::vector<bool>{false, true, true}), rec.connects);
}

TEST_F(HidReaderTest, CollectionModeOpensTheNodeOnceAndSendsFeatureReportsThroughIt)
{
    hid.AddInterface("/dev/hidraw6", 0x10CE, 0xEB93, 0, 2);
    rec.clock = &clock;
    Start(HidMode::Collections, false);
    const uint8_t frame[] = {0x06, 0xFE, 0xFD, 0x0C, 0, 0, 0, 0};
    // Without ids no node is open, so there is nothing to send through and the call has to fail.
    EXPECT_FALSE(reader->SendFeatureReport(frame, sizeof frame));
    reader->SetVidPid(0x10CE, 0xEB93);
    ASSERT_TRUE(Connect());
    EXPECT_EQ(1, hid.OpenCount("/dev/hidraw6"));
    EXPECT_TRUE(reader->SendFeatureReport(frame, sizeof frame));
    hid.FailFeatureReports(true);
    EXPECT_FALSE(reader->SendFeatureReport(frame, sizeof frame));
    // Of the three sends only the second got through: the first had no node and the third was made
    // to fail.
    ASSERT_EQ(1u, hid.FeatureReports().size());
    EXPECT_EQ(std::vector<uint8_t>(frame, frame + sizeof frame), hid.FeatureReports()[0]);
    Replay("0 /dev/hidraw6 04 00 01 02 03 04 00 00\n"
           "20 /dev/hidraw6 04 00 01 02 03 04 00 00\n"
           "40 /dev/hidraw6 04 00 01 02 03 04 01 00\n",
           100);
    StopReader();
    // The repeat at 20 ms is dropped; at 40 ms byte 6 is 01, which lets the report pass although
    // bytes 2..5 are unchanged.
    EXPECT_EQ((Timed{{0, "04 00 01 02 03 04 00 00"}, {40, "04 00 01 02 03 04 01 00"}}), rec.data);
}

TEST_F(HidReaderTest, DeniedAccessEndsTheWaitWithoutConnection)
{
    hid.AddInterface("/dev/hidraw0", kVid, kPid, -1);
    hid.Deny("/dev/hidraw0");
    Start(HidMode::Single);
    // Nobody moves the clock here, so the wait has to end because the search is over and not
    // because its time limit is reached.
    EXPECT_FALSE(Connect());
    EXPECT_TRUE(reader->IsEnumerated());
    EXPECT_EQ("permission denied", reader->LastOpenError());
    // The reader is still running, so the list is taken through the locking getter.
    EXPECT_EQ((std::vector<bool>{false}), rec.Connects());
}

TEST_F(HidReaderTest, WithoutIdsNothingIsSearchedAndTheWaitIsBounded)
{
    hid.AddInterface("/dev/hidraw0", kVid, kPid, -1);
    Start(HidMode::Single, false);
    const int64_t t0 = clock.NowMicros();
    auto wait = std::async(std::launch::async, [&] { return reader->WaitConnected(); });
    clock.RunUntil([&] { return wait.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    EXPECT_FALSE(wait.get());
    // An exact match: the wait must last its full limit, neither less nor more.
    EXPECT_EQ(HidReader::kInitWaitMicros, clock.NowMicros() - t0);
    EXPECT_FALSE(reader->IsEnumerated());
    EXPECT_EQ(0, hid.OpenCount("/dev/hidraw0"));
}

TEST_F(HidReaderTest, StopEndsWithinOneReadTimeout)
{
    hid.AddInterface("/dev/hidraw1", kVid, kPid, 0);
    hid.AddInterface("/dev/hidraw2", kVid, kPid, 1);
    Start(HidMode::Interfaces);
    ASSERT_TRUE(Connect());
    hid.RunUntil([&] { return clock.NowMicros() > 1500000; });
    // Both readers have to be back in a read before the stop is asked for, or the single step of
    // the clock below might not end both waits.
    hid.AwaitQuiet();
    // Both readers wait in a read; one time-out later they have ended.
    reader->RequestStop();
    clock.AdvanceMicros(HidReader::kReadTimeoutMs * 1000);
    // Called on the test thread with nobody moving the clock, so it would hang if one time-out
    // were not enough.
    reader->Stop();
    EXPECT_EQ(0, hid.OpenHandles());
}

TEST_F(HidReaderTest, NoCallbackAfterClearCallbacks)
{
    ASSERT_NO_FATAL_FAILURE(StartSingle());
    // The connection was already reported by now, so false and true stay in the record and only
    // the report is missing.
    reader->ClearCallbacks();
    Replay("0 /dev/hidraw0 00 01\n", 50);
    StopReader();
    EXPECT_TRUE(rec.data.empty());
    EXPECT_EQ((std::vector<bool>{false, true}), rec.connects);
}

TEST(HidReaderStamp, MicrosecondsTimesTenWrapAt32Bits)
{
    EXPECT_EQ(10, HidReader::TimeStamp(1));
    // The low 32 bits are 0xFFFFFFFF; times ten they wrap to 0xFFFFFFF6, which is -10 as an int.
    EXPECT_EQ(static_cast<int>(0xFFFFFFFFu * 10u), HidReader::TimeStamp(0x1FFFFFFFFLL));
}
