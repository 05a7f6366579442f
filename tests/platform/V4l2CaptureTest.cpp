/*
 * Drives the V4L2 capture backend, its streams and its control mapping against FakeV4l2Io. A test
 * describes a node, lets the backend list and open it, and then checks both what the stream
 * reports and what reached the fake: requests, control writes, mappings and open descriptors.
 * Frames are pushed by the test and arrive in a RecordingSink, whose condition variable keeps the
 * two sides in step without sleeping. Ending with no mappings or no open descriptors is how
 * cleanup is proved.
 */
#include "FakeV4l2Io.h"
#include "platform/CaptureFourccs.h"
#include "platform/V4l2CaptureBackend.h"
#include "platform/V4l2CaptureStream.h"
#include "platform/V4l2Controls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <linux/videodev2.h>
#include <mutex>

namespace {

constexpr uint32_t CaptureNode = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;

v4l2_frmsizeenum Discrete(uint32_t w, uint32_t h)
{
    v4l2_frmsizeenum size{};
    size.type = V4L2_FRMSIZE_TYPE_DISCRETE;
    size.discrete = {w, h};
    return size;
}

// The values go in the field order of v4l2_frmsize_stepwise: minimum, maximum and step of the
// width, then the same for the height.
v4l2_frmsizeenum Stepwise(uint32_t type, uint32_t minW, uint32_t maxW, uint32_t stepW, uint32_t minH, uint32_t maxH,
                          uint32_t stepH)
{
    v4l2_frmsizeenum size{};
    size.type = type;
    size.stepwise = {minW, maxW, stepW, minH, maxH, stepH};
    return size;
}

// Keeps the node's default size of 640x480 and lists no formats or exact sizes, so a test adds
// just what it is about.
FakeV4l2Node Camera(const std::string& card)
{
    FakeV4l2Node node;
    node.card = card;
    node.capabilities = CaptureNode;
    node.pixelformat = CaptureFourccs::Yuyv;
    return node;
}

// Collects delivered frames; waits only on the condition, never on time.
class RecordingSink final : public FrameSink {
public:
    void OnFrame(const uint8_t* data, int width, int height, int bytesPerLine) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++frames;
        lastWidth = width;
        lastHeight = height;
        lastStride = bytesPerLine;
        lastFirst = data[0];
        // Last colour byte of the last row, without its padding. For 1366x4 with a stride of 4100
        // that is 3 * 4100 + 4098 - 1 = 16397, inside the 16400 bytes of the buffer.
        lastOfLastRow = data[static_cast<std::size_t>(height - 1) * bytesPerLine + width * 3 - 1];
        m_changed.notify_all();
    }
    // Has no timeout, so a frame that never arrives shows up as a hanging test.
    void AwaitFrames(int n)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return frames >= n; });
    }

    // Written under m_mutex but read by the tests without it, which is sound only once AwaitFrames
    // or Stop has returned and no further frame is on its way.
    int frames = 0;
    int lastWidth = 0, lastHeight = 0, lastStride = 0;
    uint8_t lastFirst = 0, lastOfLastRow = 0;

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
};

TEST(V4l2CaptureBackend, NoNodesMeansNoDevices)
{
    FakeV4l2Io io;
    V4l2CaptureBackend backend(io);
    EXPECT_TRUE(backend.ListDevices().empty());
    EXPECT_EQ(nullptr, backend.Open(0));
}

TEST(V4l2CaptureBackend, ListsOnlyCaptureNodesByCardName)
{
    FakeV4l2Io io;
    io.AddNode("/dev/video0", Camera("Cam A"));
    FakeV4l2Node metadata = Camera("Cam A meta");
    // The device as a whole can capture, but V4L2_CAP_DEVICE_CAPS makes the node's own deviceCaps
    // decide, and those offer only metadata.
    metadata.capabilities = V4L2_CAP_DEVICE_CAPS | CaptureNode;
    metadata.deviceCaps = V4L2_CAP_META_CAPTURE | V4L2_CAP_STREAMING;
    io.AddNode("/dev/video1", metadata);
    FakeV4l2Node busy = Camera("Busy");
    busy.failOpen = true;
    io.AddNode("/dev/video2", busy);
    FakeV4l2Node second = Camera("Cam B" + std::string(40, '.')); // fills the card field unterminated
    second.capabilities = V4L2_CAP_DEVICE_CAPS | CaptureNode;
    second.deviceCaps = CaptureNode;
    io.AddNode("/dev/video3", second);
    FakeV4l2Node output = Camera("Out");
    output.capabilities = V4L2_CAP_VIDEO_OUTPUT | V4L2_CAP_STREAMING;
    io.AddNode("/dev/video4", output);

    V4l2CaptureBackend backend(io);
    // The card field holds 32 bytes, so of the 45 characters "Cam B" and 27 dots remain. The
    // metadata, busy and output nodes are left out.
    EXPECT_EQ((std::vector<std::string>{"Cam A", "Cam B" + std::string(27, '.')}), backend.ListDevices());
    // Listing has to open nodes to query them, and must close each one again.
    EXPECT_EQ(0, io.OpenFds());
    // The index counts listed devices, not node numbers: 1 is "/dev/video3" here.
    auto stream = backend.Open(1);
    ASSERT_NE(nullptr, stream);
    EXPECT_EQ(1, io.OpenFds());
    EXPECT_FALSE(io.Requests("/dev/video3").empty());
    EXPECT_EQ(nullptr, backend.Open(2));
    // Destroying the stream is what closes its descriptor.
    stream.reset();
    EXPECT_EQ(0, io.OpenFds());
}

class V4l2StreamTest : public ::testing::Test {
protected:
    // Registers the node and then lists, because index 0 refers to the backend's device list.
    std::unique_ptr<CaptureStream> Open(FakeV4l2Node node)
    {
        m_io.AddNode("/dev/video0", std::move(node));
        m_backend.ListDevices();
        return m_backend.Open(0);
    }

    // Declared before the backend, which is constructed from it; members are destroyed in reverse,
    // so the fake also outlives the backend.
    FakeV4l2Io m_io;
    V4l2CaptureBackend m_backend{m_io};
};

TEST_F(V4l2StreamTest, FrameSizesBecomeCapabilities)
{
    FakeV4l2Node node = Camera("Cam");
    // Each size record becomes one capability, in the order given: two for Yuyv, one for Mjpeg and
    // one for Grey make the 4 expected below.
    node.formats = {
        {CaptureFourccs::Yuyv, {Discrete(640, 480), Discrete(1280, 720)}},
        {CaptureFourccs::Mjpeg, {Stepwise(V4L2_FRMSIZE_TYPE_STEPWISE, 160, 1920, 16, 120, 1080, 8)}},
        {CaptureFourccs::Grey, {Stepwise(V4L2_FRMSIZE_TYPE_CONTINUOUS, 1, 800, 0, 1, 600, 0)}},
    };
    auto stream = Open(node);
    const auto caps = stream->Capabilities();
    ASSERT_EQ(4u, caps.size());
    EXPECT_EQ(CaptureFourccs::Yuyv, caps[1].fourcc);
    // A discrete size is expressed as a range whose ends are equal, with a step of 1.
    EXPECT_EQ(1280, caps[1].minWidth);
    EXPECT_EQ(1280, caps[1].maxWidth);
    EXPECT_EQ(1, caps[1].stepWidth);
    EXPECT_EQ(CaptureFourccs::Mjpeg, caps[2].fourcc);
    EXPECT_EQ(160, caps[2].minWidth);
    EXPECT_EQ(1920, caps[2].maxWidth);
    EXPECT_EQ(16, caps[2].stepWidth);
    EXPECT_EQ(8, caps[2].stepHeight);
    // The record carries a step of 0, yet 1 is reported.
    EXPECT_EQ(1, caps[3].stepWidth); // continuous
    EXPECT_EQ(600, caps[3].maxHeight);
}

TEST_F(V4l2StreamTest, OnlyAnUnadjustedFormatIsTaken)
{
    FakeV4l2Node node = Camera("Cam");
    node.exact = {{1280, 720, CaptureFourccs::Mjpeg}};
    auto stream = Open(node);
    // The size is known, but only for Mjpeg. The fake answers with 640x480 instead, and that
    // difference must be taken as a refusal.
    EXPECT_FALSE(stream->TrySetFormat(1280, 720, CaptureFourccs::Yuyv));
    EXPECT_FALSE(stream->TrySetFormat(10000, 10000, CaptureFourccs::Mjpeg));
    // Still the node's initial width: a refused attempt must not change the running format.
    EXPECT_EQ(640, stream->CurrentFormat().width);
    ASSERT_TRUE(stream->TrySetFormat(1280, 720, CaptureFourccs::Mjpeg));
    const CaptureFormat now = stream->CurrentFormat();
    EXPECT_EQ(1280, now.width);
    EXPECT_EQ(720, now.height);
    EXPECT_EQ(CaptureFourccs::Mjpeg, now.fourcc);
}

TEST(V4l2Controls, PropertiesMapToDeviceControls)
{
    struct Case {
        int property;
        uint32_t id, autoId;
    };
    // An id of 0 means that the property has no device control, as for 6, 10 and the out-of-range
    // -1. A non-zero autoId names the switch that turns automatic adjustment on or off.
    const std::vector<Case> cases = {
        {0, V4L2_CID_BRIGHTNESS, 0},
        {1, V4L2_CID_CONTRAST, 0},
        {2, V4L2_CID_HUE, 0},
        {3, V4L2_CID_SATURATION, 0},
        {4, V4L2_CID_SHARPNESS, 0},
        {5, V4L2_CID_GAMMA, 0},
        {6, 0, 0},
        {7, V4L2_CID_WHITE_BALANCE_TEMPERATURE, V4L2_CID_AUTO_WHITE_BALANCE},
        {8, V4L2_CID_BACKLIGHT_COMPENSATION, 0},
        {9, V4L2_CID_GAIN, V4L2_CID_AUTOGAIN},
        {10, 0, 0},
        {-1, 0, 0},
    };
    for (const Case& c : cases) {
        const V4l2Control control = V4l2Controls::ForProperty(c.property);
        EXPECT_EQ(c.id, control.id) << c.property;
        EXPECT_EQ(c.autoId, control.autoId) << c.property;
    }
}

TEST_F(V4l2StreamTest, ControlsReadRangesAndSwitchAutomatic)
{
    FakeV4l2Node node = Camera("Cam");
    // The values are minimum, maximum, step, default, current value and disabled.
    node.controls[V4L2_CID_BRIGHTNESS] = {-64, 64, 1, 0, 10, false};
    node.controls[V4L2_CID_CONTRAST] = {0, 100, 1, 50, 50, true};
    node.controls[V4L2_CID_GAIN] = {0, 255, 1, 32, 40, false};
    node.controls[V4L2_CID_AUTOGAIN] = {0, 1, 1, 1, 1, false};
    auto stream = Open(node);

    CaptureControl control;
    ASSERT_TRUE(stream->GetControl(0, control));
    EXPECT_EQ(-64, control.minimum);
    EXPECT_EQ(64, control.maximum);
    EXPECT_EQ(10, control.value);
    // Flag 2 stands for manual and 1 for automatic. Brightness has no automatic switch, so it
    // reads 2, while gain reads 1 below because AUTOGAIN is currently 1.
    EXPECT_EQ(2, control.flags);
    EXPECT_FALSE(stream->GetControl(1, control)); // disabled
    EXPECT_FALSE(stream->GetControl(3, control)); // absent
    EXPECT_FALSE(stream->GetControl(6, control));
    ASSERT_TRUE(stream->GetControl(9, control));
    EXPECT_EQ(1, control.flags);
    EXPECT_EQ(32, control.defaultValue);

    // Manual gain first switches AUTOGAIN off and then writes 77. The automatic call after it only
    // switches AUTOGAIN on, and its value 5 never reaches the device.
    ASSERT_TRUE(stream->SetControl(9, 77, 2));
    ASSERT_TRUE(stream->SetControl(9, 5, 1));
    ASSERT_TRUE(stream->SetControl(0, -3, 2));
    EXPECT_FALSE(stream->SetControl(6, 1, 2));
    const std::vector<std::pair<uint32_t, int>> expected = {
        {V4L2_CID_AUTOGAIN, 0}, {V4L2_CID_GAIN, 77}, {V4L2_CID_AUTOGAIN, 1}, {V4L2_CID_BRIGHTNESS, -3}};
    EXPECT_EQ(expected, m_io.ControlWrites("/dev/video0"));
}

TEST_F(V4l2StreamTest, StreamsPaddedRgbRowsUntilStopped)
{
    FakeV4l2Node node = Camera("Cam");
    // A row takes 1366 * 3 = 4098 bytes, which is not a multiple of 4, so the stride becomes 4100
    // and differs from the plain row length.
    node.width = 1366;
    node.height = 4;
    node.rowAlign = 4;
    auto stream = Open(node);
    RecordingSink sink;
    ASSERT_TRUE(stream->Start(sink));
    EXPECT_EQ(CaptureFourccs::Rgb24, m_io.Node("/dev/video0").pixelformat);
    // Each buffer is mapped exactly once at the start.
    EXPECT_EQ(V4l2CaptureStream::BufferCount, m_io.Mapped());

    for (int i = 1; i <= 6; ++i) { // more frames than buffers: each is queued again
        ASSERT_TRUE(m_io.PushFrame("/dev/video0", static_cast<uint8_t>(i)));
        // Waiting after each push keeps the frames in order, so the values checked below come from
        // the sixth one.
        sink.AwaitFrames(i);
    }
    EXPECT_EQ(1366, sink.lastWidth);
    EXPECT_EQ(4100, sink.lastStride);
    EXPECT_EQ(6, sink.lastOfLastRow);
    // A stream that is already running refuses a second start.
    EXPECT_FALSE(stream->Start(sink));

    stream->Stop();
    EXPECT_EQ(0, m_io.Mapped());
    const auto requests = m_io.Requests("/dev/video0");
    EXPECT_NE(requests.end(), std::find(requests.begin(), requests.end(), VIDIOC_STREAMOFF));
    // Switching the stream off makes the fake refuse further frames.
    EXPECT_FALSE(m_io.PushFrame("/dev/video0", 9));
}

TEST_F(V4l2StreamTest, UnplugEndsTheStreamAndStopStillCleansUp)
{
    auto stream = Open(Camera("Cam"));
    RecordingSink sink;
    ASSERT_TRUE(stream->Start(sink));
    m_io.Unplug("/dev/video0");
    // Stop has to return and unmap the buffers although no frame was ever delivered.
    stream->Stop();
    EXPECT_EQ(0, sink.frames);
    EXPECT_EQ(0, m_io.Mapped());
}

TEST_F(V4l2StreamTest, BufferRequestFailureRefusesToStart)
{
    FakeV4l2Node node = Camera("Cam");
    node.failReqbufs = true;
    auto stream = Open(node);
    RecordingSink sink;
    // The fake refuses the buffers with ENOMEM, so Start must report failure and leave nothing
    // mapped.
    EXPECT_FALSE(stream->Start(sink));
    EXPECT_EQ(0, m_io.Mapped());
}

} // namespace
