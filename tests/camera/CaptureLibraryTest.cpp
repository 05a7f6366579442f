/*
 * Tests CaptureLibrary against a fake backend whose devices follow a script. SetupDevice
 * negotiates a format, after which frames come either from a test's call to Emit or from the
 * device's own paced thread. The library checks a frame's size, converts it to RGB with the top
 * row first and holds it until GetPixels takes it. Time comes from a fake clock, so waits and
 * timeouts run without real delays. Size matching and pixel conversion are also tested directly as
 * static functions.
 */
#include "camera/CaptureLibrary.h"
#include "FakeCaptureBackend.h"
#include "foundation/FakeClock.h"
#include "platform/CaptureFourccs.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

constexpr uint32_t Rgb24 = CaptureFourccs::Rgb24;
constexpr uint32_t Yuyv = CaptureFourccs::Yuyv;
constexpr uint32_t Mjpeg = CaptureFourccs::Mjpeg;

// A range whose minimum and maximum are equal describes a single size. The step matters even so: 0
// makes the entry unusable.
CaptureCapability Fixed(int w, int h, uint32_t fourcc, int step = 1)
{
    return {fourcc, w, w, step, h, h, step};
}

class CaptureLibraryTest : public ::testing::Test {
protected:
    FakeClock m_clock;
    FakeCaptureBackend m_backend{m_clock};
    CaptureLibrary m_library{m_backend, m_clock};

    // Call it after SetupDevice, because the size of a device that is not set up is 0.
    std::vector<uint8_t> Frame(int index)
    {
        return std::vector<uint8_t>(static_cast<std::size_t>(m_library.GetSize(index)));
    }
};

TEST_F(CaptureLibraryTest, HugeRequestTakesTheLargestListedSizeWithItsFormat)
{
    FakeDeviceScript script;
    script.capabilities = {Fixed(640, 480, Yuyv), Fixed(1280, 720, Mjpeg)};
    script.accepted = {{640, 480, Yuyv}, {1280, 720, Mjpeg}};
    auto state = m_backend.AddDevice(script);

    // No script accepts 10000 x 10000, so the listed sizes decide. 1280 x 720 is the nearest, and
    // it is tried just in the format it was listed with.
    ASSERT_TRUE(m_library.SetupDevice(0, 10000, 10000));
    EXPECT_EQ(1280, m_library.GetWidth(0));
    EXPECT_EQ(720, m_library.GetHeight(0));
    EXPECT_EQ(1280 * 720 * 3, m_library.GetSize(0));
    // Every format at the requested size first, RGB first, then the nearest listed size.
    ASSERT_EQ(CaptureFourccs::FallbackOrder.size() + 1, state->tried.size());
    for (std::size_t i = 0; i < CaptureFourccs::FallbackOrder.size(); ++i)
        EXPECT_EQ(std::make_tuple(10000, 10000, CaptureFourccs::FallbackOrder[i]), state->tried[i]);
    EXPECT_EQ(std::make_tuple(1280, 720, Mjpeg), state->tried.back());
}

TEST_F(CaptureLibraryTest, SizeOfferedOnlyInYuyvIsTakenAfterTheRgbFormats)
{
    FakeDeviceScript script;
    // The default differs from the request, so a width of 640 proves that the request was met.
    script.defaultFormat = {320, 240, Yuyv};
    script.accepted = {{640, 480, Yuyv}};
    auto state = m_backend.AddDevice(script);

    ASSERT_TRUE(m_library.SetupDevice(0, 640, 480));
    EXPECT_EQ(640, m_library.GetWidth(0));
    // The search stops at the first format accepted: Yuyv is fifth in the order, and nothing is
    // tried after it.
    ASSERT_EQ(5u, state->tried.size());
    EXPECT_EQ(Rgb24, std::get<2>(state->tried[0]));
    EXPECT_EQ(Yuyv, std::get<2>(state->tried[4]));
}

TEST_F(CaptureLibraryTest, GranularityBelowOneKeepsTheDefaultSize)
{
    FakeDeviceScript script;
    script.defaultFormat = {352, 288, Yuyv};
    // With a step of 0 both entries are passed over, although the device would accept them. Setup
    // still succeeds, with the default format.
    script.capabilities = {Fixed(640, 480, Yuyv, 0), Fixed(1280, 720, Yuyv, 0)};
    script.accepted = {{640, 480, Yuyv}, {1280, 720, Yuyv}};
    m_backend.AddDevice(script);

    ASSERT_TRUE(m_library.SetupDevice(0, 10000, 10000));
    EXPECT_EQ(352, m_library.GetWidth(0));
    EXPECT_EQ(288, m_library.GetHeight(0));
}

TEST(FindClosestSize, PicksExactStepsOrTheSmallestDistance)
{
    struct Case {
        std::vector<CaptureCapability> caps;
        int w, h;
        bool found;
        int ew, eh;
        uint32_t fourcc;
    };
    // For 700 x 500 the first entry is off by 60 and 20, the second by 580 and 220, so 640 x 480
    // wins. The stepped range contains 800 x 600 because 800 = 160 + 40 * 16 and 600 = 120 + 60 *
    // 8. In the tie both widths are 40 away from 640.
    const std::vector<Case> cases = {
        {{Fixed(640, 480, Yuyv), Fixed(1280, 720, Mjpeg)}, 10000, 10000, true, 1280, 720, Mjpeg},
        {{Fixed(640, 480, Yuyv), Fixed(1280, 720, Mjpeg)}, 700, 500, true, 640, 480, Yuyv},
        // A stepped range hits an exact size and ends the search.
        {{{Rgb24, 160, 1920, 16, 120, 1080, 8}, Fixed(800, 600, Yuyv)}, 800, 600, true, 800, 600, Rgb24},
        // Same distance: the earlier entry wins.
        {{Fixed(600, 480, Yuyv), Fixed(680, 480, Mjpeg)}, 640, 480, true, 600, 480, Yuyv},
        {{Fixed(640, 480, Yuyv, 0)}, 640, 480, false, 0, 0, 0},
        {{}, 640, 480, false, 0, 0, 0},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        CaptureFormat found;
        EXPECT_EQ(c.found, CaptureLibrary::FindClosestSize(c.caps, c.w, c.h, found)) << i;
        // Without a match the result carries no meaning, so its fields are left unchecked.
        if (c.found) {
            EXPECT_EQ(c.ew, found.width) << i;
            EXPECT_EQ(c.eh, found.height) << i;
            EXPECT_EQ(c.fourcc, found.fourcc) << i;
        }
    }
}

TEST(ProcessPixels, SwapsAndFlipsTwoByTwo)
{
    // Bottom row first, blue first: B0 G0 R0 B1 G1 R1 / B2 G2 R2 B3 G3 R3.
    const std::vector<uint8_t> src = {0xB0, 0x60, 0xA0, 0xB1, 0x61, 0xA1, 0xB2, 0x62, 0xA2, 0xB3, 0x63, 0xA3};
    struct Case {
        bool swap, flip;
        std::vector<uint8_t> expected;
    };
    // The first hex digit marks the colour (B blue, 6 green, A red) and the second the pixel.
    // Swapping turns B0 60 A0 into A0 60 B0 within a pixel; flipping exchanges the two rows, so
    // pixels 2 and 3 come first. Neither changes the order of pixels within a row.
    const std::vector<Case> cases = {
        {true, true, {0xA2, 0x62, 0xB2, 0xA3, 0x63, 0xB3, 0xA0, 0x60, 0xB0, 0xA1, 0x61, 0xB1}},
        {true, false, {0xA0, 0x60, 0xB0, 0xA1, 0x61, 0xB1, 0xA2, 0x62, 0xB2, 0xA3, 0x63, 0xB3}},
        {false, true, {0xB2, 0x62, 0xA2, 0xB3, 0x63, 0xA3, 0xB0, 0x60, 0xA0, 0xB1, 0x61, 0xA1}},
        {false, false, src},
    };
    for (const Case& c : cases) {
        // 2 x 2 pixels of 3 bytes.
        std::vector<uint8_t> dest(12, 0);
        CaptureLibrary::ProcessPixels(src.data(), dest.data(), 2, 2, c.swap, c.flip);
        EXPECT_EQ(c.expected, dest) << c.swap << c.flip;
    }
}

TEST_F(CaptureLibraryTest, PaddedRowsOfAnOddWidthStillDeliverFrames)
{
    FakeDeviceScript script;
    script.defaultFormat = {1366, 768, Yuyv};
    script.rowAlign = 4; // 1366 * 3 = 4098 bytes, padded to 4100
    m_backend.AddDevice(script);
    ASSERT_TRUE(m_library.SetupDevice(0, 0, 0));

    // Delivers one frame by hand; the script sets no period.
    m_backend.Emit(0);
    ASSERT_TRUE(m_library.IsFrameNew(0));
    auto frame = Frame(0);
    ASSERT_TRUE(m_library.GetPixels(0, frame.data(), frame.size()));
    // Reading a frame uses it up, which also makes room for the next.
    EXPECT_FALSE(m_library.IsFrameNew(0));
    // The two padding bytes in a row must not pass for a frame of another size.
    EXPECT_EQ(0, m_library.GetMismatchCount(0));
    // Delivered bottom-up BGR as (frame, x, y): top-down RGB reads (y, x, frame).
    const auto at = [&](int x, int row) { return &frame[(static_cast<std::size_t>(row) * 1366 + x) * 3]; };
    // The source starts with the bottom row, so row 5 from the top is source row 762. Stored in a
    // byte it reads 762 - 512 = 250, and column 1365 reads 1365 - 1280 = 85.
    const int sourceRow = 767 - 5;
    EXPECT_EQ(static_cast<uint8_t>(sourceRow), at(1365, 5)[0]);
    EXPECT_EQ(static_cast<uint8_t>(1365), at(1365, 5)[1]);
    EXPECT_EQ(0, at(1365, 5)[2]);
}

TEST_F(CaptureLibraryTest, FramesOfAnotherSizeAreDroppedAndCounted)
{
    FakeDeviceScript script;
    // The device agrees to one size and then sends another. Such frames must never reach the
    // reader's buffer, which was sized for the agreed format.
    script.deliverSize = {800, 600, Yuyv};
    m_backend.AddDevice(script);
    ASSERT_TRUE(m_library.SetupDevice(0, 0, 0));
    m_backend.Emit(0);
    m_backend.Emit(0);
    EXPECT_FALSE(m_library.IsFrameNew(0));
    EXPECT_EQ(2, m_library.GetMismatchCount(0));
}

TEST_F(CaptureLibraryTest, KeepsTheFirstUnreadFrame)
{
    FakeDeviceScript script;
    script.defaultFormat = {4, 2, Yuyv};
    // With this layout the colours are not swapped, so the frame number stays in the first byte.
    script.layout = {false, false};
    m_backend.AddDevice(script);
    ASSERT_TRUE(m_library.SetupDevice(0, 0, 0));
    auto frame = Frame(0);

    m_backend.Emit(0); // frame 0 stored
    m_backend.Emit(0); // frame 1 dropped: 0 is unread
    ASSERT_TRUE(m_library.GetPixels(0, frame.data(), frame.size()));
    EXPECT_EQ(0, frame[0]);
    // This is the third frame sent. It reads 2 because the dropped frame used up number 1.
    m_backend.Emit(0);
    ASSERT_TRUE(m_library.GetPixels(0, frame.data(), frame.size()));
    EXPECT_EQ(2, frame[0]);
    // A destination too small for the frame is refused.
    EXPECT_FALSE(m_library.GetPixels(0, frame.data(), frame.size() - 1));
}

TEST_F(CaptureLibraryTest, GetPixelsGivesUpAfterOneSecondWithoutAFrame)
{
    FakeDeviceScript script;
    script.defaultFormat = {4, 2, Yuyv};
    m_backend.AddDevice(script);
    ASSERT_TRUE(m_library.SetupDevice(0, 0, 0));
    // 4 x 2 pixels of 3 bytes, filled with a pattern that shows whether a failed read wrote to it.
    std::vector<uint8_t> frame(24, 0x5A);

    // Starts as true so that the false checked below can only come from GetPixels.
    bool result = true;
    // GetPixels blocks on the fake clock, so it needs a thread of its own while this one moves the
    // time.
    std::thread reader([&] { result = m_library.GetPixels(0, frame.data(), frame.size()); });
    // The reader must already be waiting before the clock moves; otherwise its second would start
    // later and the deadline below would not fit.
    m_clock.AwaitWaiters(1);
    EXPECT_EQ(m_clock.NowMicros() + 1000000, m_clock.EarliestDeadline());
    m_clock.AdvanceMicros(999999);
    // One microsecond short of the deadline the reader must still be waiting.
    m_clock.AwaitWaiters(1);
    m_clock.AdvanceMicros(1);
    // Joining comes before reading result, which the other thread writes.
    reader.join();
    EXPECT_FALSE(result);
    EXPECT_EQ(std::vector<uint8_t>(24, 0x5A), frame);
}

TEST_F(CaptureLibraryTest, SetupRefusesBadIndexesOpenAndUnpluggedDevices)
{
    auto first = m_backend.AddDevice({});
    auto second = m_backend.AddDevice({});
    // Valid indexes run from 0 to 19, so 20 is the first one past the slots.
    EXPECT_FALSE(m_library.SetupDevice(20, 640, 480));
    EXPECT_FALSE(m_library.SetupDevice(-1, 640, 480));
    EXPECT_FALSE(m_library.SetupDevice(2, 640, 480)); // beyond the present devices

    ASSERT_TRUE(m_library.SetupDevice(0, 0, 0));
    // A running device must be stopped before it can be set up again, even with the same size.
    EXPECT_FALSE(m_library.SetupDevice(0, 0, 0));
    EXPECT_EQ(1, first->opens); // the running device was not touched
    EXPECT_EQ(1, first->running);

    m_backend.Unplug(1);
    EXPECT_FALSE(m_library.SetupDevice(1, 0, 0));
    // The refusal comes without the device being opened.
    EXPECT_EQ(0, second->opens);
    EXPECT_EQ(1, m_library.ListDevices());
}

TEST_F(CaptureLibraryTest, StopClosesAndAllowsAnotherSize)
{
    FakeDeviceScript script;
    script.accepted = {{320, 240, Rgb24}, {640, 480, Rgb24}};
    // With a period the fake device produces frames on its own thread, which StopDevice has to
    // end.
    script.periodMicros = 10000;
    auto state = m_backend.AddDevice(script);
    ASSERT_TRUE(m_library.SetupDevice(0, 320, 240));
    EXPECT_EQ(320, m_library.GetWidth(0));
    m_library.StopDevice(0);
    EXPECT_EQ(0, state->running); // the producer thread has been joined
    // After the stop the size is back to 0, and the same index accepts a new setup.
    EXPECT_EQ(0, m_library.GetSize(0));
    EXPECT_FALSE(m_library.IsDeviceSetup(0));
    ASSERT_TRUE(m_library.SetupDevice(0, 640, 480));
    EXPECT_EQ(640 * 480 * 3, m_library.GetSize(0));
    EXPECT_TRUE(m_library.IsDeviceSetup(0));
}

TEST_F(CaptureLibraryTest, UnpluggedDeviceStopsDeliveringAndLosesItsControls)
{
    FakeDeviceScript script;
    script.defaultFormat = {4, 2, Yuyv};
    // Just control 0 exists, so asking for control 1 must fail on a device that otherwise works.
    script.controls[0] = {0, 255, 1, 128, 100, 2};
    m_backend.AddDevice(script);
    ASSERT_TRUE(m_library.SetupDevice(0, 0, 0));
    CaptureControl control;
    EXPECT_TRUE(m_library.GetVideoSetting(0, 0, control));
    EXPECT_EQ(100, control.value);
    EXPECT_FALSE(m_library.GetVideoSetting(0, 1, control));

    m_backend.Unplug(0);
    // Frames sent after the unplugging are lost, and reading and writing controls now fail too.
    m_backend.Emit(0);
    EXPECT_FALSE(m_library.IsFrameNew(0));
    EXPECT_FALSE(m_library.GetVideoSetting(0, 0, control));
    EXPECT_FALSE(m_library.SetVideoSetting(0, 0, 10, 2));
}

TEST_F(CaptureLibraryTest, NamesBeyondTheSlotsAreNotKept)
{
    // 25 devices exceed the 20 slots. The long names show that a kept name is not cut.
    for (int i = 0; i < 25; ++i) {
        FakeDeviceScript script;
        script.name = "cam " + std::to_string(i) + std::string(300, 'x');
        m_backend.AddDevice(script);
    }
    EXPECT_EQ(CaptureLibrary::MaxDevices, m_library.ListDevices());
    EXPECT_EQ("cam 19" + std::string(300, 'x'), m_library.GetDeviceName(19));
    // An index past the slots gives an empty name rather than an error.
    EXPECT_EQ("", m_library.GetDeviceName(20));
}

TEST_F(CaptureLibraryTest, ProducerThreadAndReaderHandOverEveryPacedFrame)
{
    FakeDeviceScript script;
    script.defaultFormat = {64, 48, Yuyv};
    script.periodMicros = 10000; // 100 frames a second
    m_backend.AddDevice(script);
    ASSERT_TRUE(m_library.SetupDevice(0, 0, 0));
    auto frame = Frame(0);
    int last = -1;
    for (int i = 0; i < 50; ++i) {
        // One period forward makes the next frame due; GetPixels then waits until the producer
        // thread has handed it over.
        m_clock.AdvanceMicros(10000);
        ASSERT_TRUE(m_library.GetPixels(0, frame.data(), frame.size()));
        // Bottom-up BGR (frame, x, y) arrives as (y, x, frame).
        const int number = frame[2];
        // The test asks for rising numbers, so no frame may arrive twice or out of order. Starting
        // last at -1 lets frame 0 pass, and 50 rounds keep the number below 256, where the byte
        // would wrap.
        EXPECT_GT(number, last);
        last = number;
    }
    m_library.StopDevice(0);
}

} // namespace
