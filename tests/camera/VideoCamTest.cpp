/*
 * Exercises the camera manager from opening devices to showing pictures, using scripted devices, a
 * clock moved by hand and a settings file of its own for each test. A typical test adds devices,
 * opens the cameras, emits a frame, and lets UpdateImage or GrabFrame fetch it before looking at
 * the display or the device record. Two numberings meet here: cameras count from 1 and skip
 * devices that fail to open, while the backend's devices count from 0. Settings tests save to the
 * file and then open cameras again to see what comes back.
 */
#include "camera/VideoCam.h"
#include "CameraTestSupport.h"
#include "camera/CameraImagePipeline.h"
#include "foundation/FakeClock.h"
#include "parameters/ParaFile.h"
#include "parameters/Parameters.h"
#include "platform/CaptureFourccs.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <thread>

namespace {

constexpr uint32_t kRgb24 = CaptureFourccs::Rgb24;

// Leaves the accepted formats empty, so the device refuses every format request and stays at the
// size given here unless a test adds some.
FakeDeviceScript Device(const std::string& name, int width = 64, int height = 48)
{
    FakeDeviceScript script;
    script.name = name;
    script.defaultFormat = {width, height, CaptureFourccs::Yuyv};
    script.controls = AllControls();
    return script;
}

class VideoCamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The test's name is part of the path, so tests run in parallel do not share a file.
        m_path = ::testing::TempDir() + "camera_settings_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt";
        // Clears what an aborted run may have left behind.
        std::remove(m_path.c_str());
        ASSERT_TRUE(m_file.Create(m_path));
    }
    void TearDown() override { std::remove(m_path.c_str()); }

    // Tests for presence only: the value is read as text and dropped, which serves for the numeric
    // keys too.
    bool HasKey(const std::string& stem, int index)
    {
        std::string value;
        return Parameters::GetIndexedString(m_file, stem, index, value);
    }

    // The order of these members matters: the camera object comes last, so it is built after the
    // clock, backend and file it refers to and destroyed before them. Its streams still reach into
    // the backend while they stop.
    std::string m_path;
    FakeClock m_clock;
    FakeCaptureBackend m_backend{m_clock};
    ParaFile m_file;
    VideoCam m_cam{m_backend, m_clock, m_file};
};

// Having no device is a normal state. Queries for a camera that does not exist answer with an
// empty name or -1, and the refused display is not drawn to.
TEST_F(VideoCamTest, WithoutDevicesNothingIsOpen)
{
    EXPECT_EQ(0, m_cam.OpenCameras());
    EXPECT_EQ(0, m_cam.GetCameraCount());
    EXPECT_EQ("", m_cam.GetCameraName(1));
    EXPECT_EQ(-1, m_cam.GetFrameInterval(1));
    RecordingDisplay display(100, 100);
    EXPECT_EQ(-1, m_cam.AttachDisplay(1, &display));
    m_cam.UpdateImage();
    EXPECT_EQ(0, display.shown);
}

TEST_F(VideoCamTest, OpensAtMostTenDevicesAndListsThemAnewAtEveryLogin)
{
    std::vector<std::shared_ptr<FakeDeviceState>> states;
    for (int i = 0; i < 12; ++i)
        states.push_back(m_backend.AddDevice(Device("cam " + std::to_string(i))));
    EXPECT_EQ(10, m_cam.OpenCameras());
    // Ten is the limit, so the devices at indexes 10 and 11 must not even be tried.
    EXPECT_EQ(0, states[10]->opens);
    EXPECT_EQ(0, states[11]->opens);
    m_cam.SetCameraName(3, "Spindle");
    ASSERT_TRUE(m_cam.SaveConfig(m_file));

    // Each later call (a login) closes and opens them again, with their
    // stored settings; one stream a device.
    EXPECT_EQ(10, m_cam.OpenCameras());
    EXPECT_EQ(10, m_cam.OpenCameras());
    // More than one open shows that the device was really reopened, and a single running stream
    // shows that the former one was stopped first.
    EXPECT_GT(states[0]->opens, 1);
    EXPECT_EQ(1, states[0]->running);
    EXPECT_EQ(0, states[10]->opens);
    EXPECT_EQ("Spindle", m_cam.GetCameraName(3));
    EXPECT_EQ("", m_cam.GetCameraName(11));
}

// The second of three devices fails, so the third becomes camera 2 while remaining device 2 of the
// backend. Each device has its own size, which tells whose frame arrived.
TEST_F(VideoCamTest, AFailedDeviceKeepsLaterCamerasOnTheirOwnDevices)
{
    m_backend.AddDevice(Device("left", 32, 24));
    auto broken = Device("broken");
    broken.failOpen = true;
    m_backend.AddDevice(broken);
    auto right = m_backend.AddDevice(Device("right", 16, 8));
    ASSERT_EQ(2, m_cam.OpenCameras());
    EXPECT_EQ("right", m_cam.GetDeviceName(2));
    EXPECT_EQ("right", m_cam.GetCameraName(2));
    int w = 0;
    int h = 0;
    m_cam.GetResolution(2, w, h);
    EXPECT_EQ(16, w);
    EXPECT_EQ(8, h);

    // This 2 is the device index, the one in the next line a camera number; they coincide because
    // the failed device takes no camera number.
    m_backend.Emit(2);
    ASSERT_TRUE(m_cam.GrabFrame(2));
    EXPECT_EQ(16, m_cam.GetFrame(2)->image.GetWidth());
    EXPECT_FALSE(m_cam.GrabFrame(1)); // nothing from the first device
    // 16 * 8 * 3 = 384 bytes, the buffer size without row padding.
    EXPECT_EQ(16 * 8 * 3, static_cast<int>(m_cam.GetFrame(2)->pixels.size()));
}

TEST_F(VideoCamTest, SlotsAndIntervalsStayInBounds)
{
    m_backend.AddDevice(Device("a"));
    ASSERT_EQ(1, m_cam.OpenCameras());
    // One display more than the ten slots, which all cameras share.
    std::vector<RecordingDisplay> displays(11, RecordingDisplay(10, 10));
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(i, m_cam.AttachDisplay(1, &displays[static_cast<std::size_t>(i)]));
    EXPECT_EQ(-1, m_cam.AttachDisplay(1, &displays[10]));
    // Slot numbers outside 0..9 are ignored; the next attach still fails, so neither call freed a
    // slot.
    m_cam.DetachDisplay(-1);
    m_cam.DetachDisplay(10);
    EXPECT_EQ(-1, m_cam.AttachDisplay(1, &displays[10]));
    // A freed slot is the one handed out next.
    m_cam.DetachDisplay(4);
    EXPECT_EQ(4, m_cam.AttachDisplay(1, &displays[10]));
    EXPECT_EQ(-1, m_cam.AttachDisplay(2, &displays[10]));

    EXPECT_EQ(CameraFrame::DefaultIntervalMs, m_cam.GetFrameInterval(1));
    // The valid range is 1 to 10000 ms, both ends included. A refused value leaves the interval as
    // it was.
    for (int ms : {0, 10001, -5})
        EXPECT_FALSE(m_cam.SetFrameInterval(1, ms)) << ms;
    EXPECT_EQ(CameraFrame::DefaultIntervalMs, m_cam.GetFrameInterval(1));
    for (int ms : {1, 10000}) {
        EXPECT_TRUE(m_cam.SetFrameInterval(1, ms));
        EXPECT_EQ(ms, m_cam.GetFrameInterval(1));
    }
    EXPECT_FALSE(m_cam.SetFrameInterval(2, 100));
}

// Follows the count of pictures shown: it may rise only for a newly grabbed frame, a changed
// window size or a changed setting. The clock moves only where the test advances it, so each step
// isolates one cause.
TEST_F(VideoCamTest, UpdateProcessesOnlyOnNewFramesSizesOrSettings)
{
    m_backend.AddDevice(Device("a", 64, 48));
    ASSERT_EQ(1, m_cam.OpenCameras());
    RecordingDisplay display(32, 32);
    ASSERT_EQ(0, m_cam.AttachDisplay(1, &display));

    m_cam.UpdateImage();
    EXPECT_EQ(0, display.shown); // nothing grabbed yet
    m_backend.Emit(0);
    m_cam.UpdateImage();
    ASSERT_EQ(1, display.shown);
    // The picture keeps its proportions: 64 x 48 in a 32 x 32 window is halved to 32 x 24.
    EXPECT_EQ(32, display.last.GetWidth());
    EXPECT_EQ(24, display.last.GetHeight());

    // Plenty of time passes but no frame was emitted, so nothing is drawn again.
    m_clock.AdvanceMicros(300000);
    m_cam.UpdateImage();
    EXPECT_EQ(1, display.shown);
    // A new window size redraws the frame already grabbed; no new one is needed.
    display.Resize(64, 64);
    m_cam.UpdateImage();
    EXPECT_EQ(2, display.shown);
    m_cam.GetParams(1)->SetCrossPosition(10, 10);
    m_cam.UpdateImage();
    EXPECT_EQ(3, display.shown);

    // A new frame within the interval waits for the next grab.
    m_cam.UpdateImage(); // grabs nothing: no frame; the clock stays
    m_backend.Emit(0);
    m_clock.AdvanceMicros(300000);
    m_cam.UpdateImage();
    EXPECT_EQ(4, display.shown);
    m_backend.Emit(0);
    // The frame is waiting, but 100000 microseconds after the last grab is still within the
    // interval. The further 100001 below bring the total to 200001, and then it is fetched.
    m_clock.AdvanceMicros(100000);
    m_cam.UpdateImage();
    EXPECT_EQ(4, display.shown);
    m_clock.AdvanceMicros(100001);
    m_cam.UpdateImage();
    EXPECT_EQ(5, display.shown);

    // A zero-sized window receives nothing.
    display.Resize(0, 40);
    m_cam.UpdateImage();
    EXPECT_EQ(5, display.shown);
}

TEST_F(VideoCamTest, DisplaysOfOneCameraShareTheGrabAndTheOverlay)
{
    auto script = Device("a", 64, 48);
    // A black picture, so any brightness found later must come from the overlay.
    script.fill = 0;
    m_backend.AddDevice(script);
    ASSERT_EQ(1, m_cam.OpenCameras());
    RecordingDisplay whole(100, 100);
    RecordingDisplay half(32, 32);
    m_cam.AttachDisplay(1, &whole);
    m_cam.AttachDisplay(1, &half);
    m_backend.Emit(0);
    m_cam.UpdateImage();
    ASSERT_EQ(1, whole.shown);
    ASSERT_EQ(1, half.shown);
    // The window is larger than the frame, and the picture is not enlarged to fill it.
    EXPECT_EQ(64, whole.last.GetWidth());
    EXPECT_EQ(32, half.last.GetWidth());
    // Two displays were served, yet the serial is 1: the frame was grabbed once for both.
    EXPECT_EQ(1u, m_cam.GetFrame(1)->serial);
    // The crosshair row at camera resolution, and averaged into the half picture.
    int px = 0;
    int py = 0;
    CameraImagePipeline::CrossPixel(50, 50, 64, 48, px, py);
    EXPECT_EQ(255, whole.last.Pixel(5, py)[0]);
    // The row below the line is still black, so the line does not spill downwards.
    EXPECT_EQ(0, whole.last.Pixel(5, py + 1)[0]);
    // Only asks for more than 0, because scaling mixes the line with the black rows beside it.
    EXPECT_GT(half.last.Pixel(2, py / 2)[0], 0);

    // Hiding the cross redraws both displays from the frame already held, without a new grab.
    m_cam.GetParams(1)->SetCross(false, {255, 0, 0});
    m_cam.UpdateImage();
    ASSERT_EQ(2, whole.shown);
    ASSERT_EQ(2, half.shown);
    EXPECT_EQ(0, whole.last.Pixel(5, py)[0]);
    EXPECT_EQ(0, half.last.Pixel(2, py / 2)[0]);
}

TEST_F(VideoCamTest, ConfigurationRoundTrip)
{
    m_backend.AddDevice(Device("a"));
    m_backend.AddDevice(Device("b"));
    ASSERT_EQ(2, m_cam.OpenCameras());
    // An entry for a third camera that is not open. Saving two cameras must leave it alone, which
    // is looked at after the save.
    Parameters::SetIndexedString(m_file, "CamName:", 2, "kept third");
    CamParams& p = *m_cam.GetParams(1);
    m_cam.SetCameraName(1, "Top");
    // 1 + 32 sets two flags at once, read back below as 33.
    p.SetImageFlags(1 + 32, 12.5);
    p.SetCross(false, {1, 2, 3});
    p.SetCrossPosition(40.25, 60.5);
    p.SetCircle(true, {4, 5, 6});
    p.SetCircleRadius(7.75);
    ASSERT_TRUE(m_cam.SetProperty(1, 3, 50, CamProperty::Manual));
    ASSERT_TRUE(m_cam.SaveConfig(m_file));

    int32_t count = 0;
    ASSERT_TRUE(Parameters::GetIndexedInt(m_file, "ParameterCnt:", 0, count));
    EXPECT_EQ(10, count);
    for (int j = 0; j < 10; ++j) {
        int32_t id = -1;
        ASSERT_TRUE(Parameters::GetIndexedInt(m_file, "Cam00-ID:", j, id));
        EXPECT_EQ(j, id);
    }
    EXPECT_TRUE(HasKey("CamName:", 2));
    EXPECT_FALSE(m_file.IsModified()); // written to disk
    // Opens the file afresh, so the name must come from the disk and not from the memory of the
    // first object.
    ParaFile onDisk;
    ASSERT_TRUE(onDisk.Open(m_path));
    std::string name;
    ASSERT_TRUE(Parameters::GetIndexedString(onDisk, "CamName:", 0, name));
    EXPECT_EQ("Top", name);

    // A second backend with devices of the same names stands in for a restart, and its write
    // record starts empty.
    FakeCaptureBackend backend(m_clock);
    auto a = backend.AddDevice(Device("a"));
    backend.AddDevice(Device("b"));
    VideoCam loaded(backend, m_clock, m_file);
    ASSERT_EQ(2, loaded.OpenCameras());
    const CamParams& q = *loaded.GetParams(1);
    EXPECT_EQ("Top", q.GetName());
    EXPECT_EQ(33, q.GetImageFlags());
    EXPECT_DOUBLE_EQ(12.5, q.GetAngle());
    EXPECT_FALSE(q.IsCrossShown());
    EXPECT_EQ((CamColour{1, 2, 3}), q.GetCrossColour());
    EXPECT_DOUBLE_EQ(40.25, q.GetCrossX());
    EXPECT_DOUBLE_EQ(60.5, q.GetCrossY());
    EXPECT_TRUE(q.IsCircleShown());
    EXPECT_EQ((CamColour{4, 5, 6}), q.GetCircleColour());
    EXPECT_DOUBLE_EQ(7.75, q.GetCircleRadius());
    EXPECT_EQ(50, q.GetProperties()[3].value);
    // Every stored property went back to the device, the changed one included.
    EXPECT_EQ(10u, a->controlWrites.size());
    // Property, value, flags: the change made through SetProperty above, sent to the device again
    // on opening.
    EXPECT_EQ(std::make_tuple(3, 50, 2), a->controlWrites[3]);
    EXPECT_EQ(1, a->opens); // the stored size is the one it opened at
}

// Writes complete settings for three cameras, then removes single keys. A gap must lead to
// defaults and not to half-read values.
TEST_F(VideoCamTest, MissingKeysKeepDefaults)
{
    for (const char* name : {"a", "b", "c"})
        m_backend.AddDevice(Device(name));
    {
        // The writer has its own backend and goes out of scope here, so the later open starts from
        // the file alone.
        FakeCaptureBackend backend(m_clock);
        for (const char* name : {"a", "b", "c"})
            backend.AddDevice(Device(name));
        VideoCam writer(backend, m_clock, m_file);
        ASSERT_EQ(3, writer.OpenCameras());
        for (int n = 1; n <= 3; ++n) {
            writer.SetCameraName(n, "named " + std::to_string(n));
            writer.GetParams(n)->SetCircle(true, {9, 9, 9});
            writer.GetParams(n)->SetCross(false, {7, 7, 7});
        }
        ASSERT_TRUE(writer.SaveConfig(m_file));
    }
    // Camera 2 loses its device name. Camera 3 is expected at its defaults as well, although its
    // own keys are all still stored.
    Parameters::RemoveIndexedKey(m_file, "CamDevName:", 1);
    // One missing colour part discards the whole group: the circle is hidden and has its default
    // colour, not a mix with the stored 9s. The cross behaves the same way.
    Parameters::RemoveIndexedKey(m_file, "CamCircle_G:", 0);
    Parameters::RemoveIndexedKey(m_file, "CamCross_G:", 0);
    ASSERT_EQ(3, m_cam.OpenCameras());
    const CamParams& first = *m_cam.GetParams(1);
    EXPECT_EQ("named 1", first.GetName());
    EXPECT_FALSE(first.IsCircleShown());
    EXPECT_EQ((CamColour{0, 255, 0}), first.GetCircleColour());
    EXPECT_TRUE(first.IsCrossShown());
    EXPECT_EQ((CamColour{255, 0, 0}), first.GetCrossColour());
    EXPECT_EQ("b", m_cam.GetCameraName(2));
    EXPECT_EQ("c", m_cam.GetCameraName(3));
    EXPECT_FALSE(m_cam.GetParams(3)->IsCircleShown());
}

TEST_F(VideoCamTest, ClearConfigRemovesKeysButTheNames)
{
    m_backend.AddDevice(Device("a"));
    ASSERT_EQ(1, m_cam.OpenCameras());
    ASSERT_TRUE(m_cam.SaveConfig(m_file));
    // A list of two sizes, so that the removal has to go beyond the first entry.
    Parameters::SetIndexedInt(m_file, "Cam00-ResX:", 0, 640);
    Parameters::SetIndexedInt(m_file, "Cam00-ResY:", 0, 480);
    Parameters::SetIndexedInt(m_file, "Cam00-ResX:", 1, 320);
    Parameters::SetIndexedInt(m_file, "Cam00-ResY:", 1, 240);
    RecordingDisplay display(10, 10);
    m_cam.AttachDisplay(1, &display);

    m_cam.ClearConfig(m_file);
    EXPECT_EQ(0, m_cam.GetCameraCount());
    EXPECT_FALSE(HasKey("CamName:", 0));
    EXPECT_FALSE(HasKey("HWResX:", 0));
    EXPECT_FALSE(HasKey("ParameterCnt:", 0));
    EXPECT_FALSE(HasKey("Cam00-ID:", 0));
    // Index 9 is the last of the ten property entries, so the removal ran through to the end.
    EXPECT_FALSE(HasKey("Cam00-flag:", 9));
    EXPECT_FALSE(HasKey("Cam00-ResX:", 1));
    EXPECT_FALSE(HasKey("Cam00-ResY:", 0));
    EXPECT_TRUE(HasKey("Cam00-Name:", 0));
    // Clearing also closes the cameras and releases the display's slot.
    EXPECT_FALSE(m_cam.GetSlot(0).inUse);
    EXPECT_EQ(0, m_cam.OpenCameras()); // not again in this run
}

// The device accepts 320 x 240 as a format but refuses to stream at it, so the failure comes only
// at the start of the stream. The camera must then return to 640 x 480, the size at which the
// device opens by itself.
TEST_F(VideoCamTest, FailedResolutionChangeReopensAtTheFormerSize)
{
    auto script = Device("a", 640, 480);
    script.accepted = {{320, 240, kRgb24}};
    script.refusedSizes = {{320, 240}};
    auto state = m_backend.AddDevice(script);
    ASSERT_EQ(1, m_cam.OpenCameras());
    EXPECT_FALSE(m_cam.SetResolution(1, 320, 240));
    EXPECT_FALSE(m_cam.GetLastError().empty());
    int w = 0;
    int h = 0;
    m_cam.GetResolution(1, w, h);
    EXPECT_EQ(640, w);
    EXPECT_EQ(480, h);
    // A refused start is not counted, so 1 means the reopened stream is running.
    EXPECT_EQ(1, state->running);
    EXPECT_EQ(640u * 480 * 3, m_cam.GetFrame(1)->pixels.size());
}

// The new frame is larger than the old one, 1280 x 720 after 320 x 240, so a buffer kept from
// before would be too small.
TEST_F(VideoCamTest, ResolutionChangeResizesTheBuffer)
{
    auto script = Device("a", 320, 240);
    script.accepted = {{1280, 720, kRgb24}};
    m_backend.AddDevice(script);
    ASSERT_EQ(1, m_cam.OpenCameras());
    ASSERT_TRUE(m_cam.SetResolution(1, 1280, 720));
    m_backend.Emit(0);
    ASSERT_TRUE(m_cam.GrabFrame(1));
    EXPECT_EQ(1280, m_cam.GetFrame(1)->image.GetWidth());
}

TEST_F(VideoCamTest, EnumeratesTheDeliveredSizesAndReopens)
{
    auto script = Device("a", 640, 480);
    script.capabilities = {{kRgb24, 1280, 1280, 1, 720, 720, 1}, {kRgb24, 640, 640, 1, 480, 480, 1}};
    script.accepted = {{1280, 720, kRgb24}, {640, 480, kRgb24}};
    auto state = m_backend.AddDevice(script);
    // Offers no capabilities and accepts no format, so the only size that can be found is the one
    // it opens with.
    m_backend.AddDevice(Device("only vga", 640, 480));
    ASSERT_EQ(2, m_cam.OpenCameras());
    ASSERT_TRUE(m_cam.SetResolution(1, 640, 480));

    std::vector<CaptureFormat> sizes;
    std::vector<int> steps;
    ASSERT_TRUE(m_cam.EnumerateResolutions(1, sizes, [&](int step) { steps.push_back(step); }));
    ASSERT_EQ(2u, sizes.size());
    EXPECT_EQ(1280, sizes[0].width);
    EXPECT_EQ(640, sizes[1].width);
    EXPECT_EQ(480, sizes[1].height);
    EXPECT_EQ(16u, steps.size());
    int w = 0;
    int h = 0;
    m_cam.GetResolution(1, w, h);
    // Trying the sizes must end with the camera back at its former size and with one stream
    // running.
    EXPECT_EQ(640, w);
    EXPECT_EQ(1, state->running);

    ASSERT_TRUE(m_cam.EnumerateResolutions(2, sizes));
    ASSERT_EQ(1u, sizes.size());
    EXPECT_EQ(640, sizes[0].width);
    // There is no camera 3.
    EXPECT_FALSE(m_cam.EnumerateResolutions(3, sizes));
}

TEST_F(VideoCamTest, HundredFramesASecondWhileTheGuiReads)
{
    auto script = Device("fast", 160, 120);
    // One frame every 10000 microseconds is 100 a second; the 100 rounds below cover one second of
    // the fake clock.
    script.periodMicros = 10000;
    auto state = m_backend.AddDevice(script);
    ASSERT_EQ(1, m_cam.OpenCameras());
    // An interval of 1 ms is shorter than the frame period, so it holds back no frame.
    ASSERT_TRUE(m_cam.SetFrameInterval(1, 1));
    RecordingDisplay display(80, 60);
    m_cam.AttachDisplay(1, &display);
    for (int i = 1; i <= 100; ++i) {
        m_clock.AdvanceMicros(10000);
        // Advancing the clock only releases the producer thread. Without this wait UpdateImage
        // could run before the frame has arrived, and the count below would fall behind.
        while (state->framesDelivered.load() < i)
            std::this_thread::yield();
        m_cam.UpdateImage();
        ASSERT_EQ(i, display.shown);
    }
    EXPECT_EQ(80, display.last.GetWidth());
}

} // namespace
