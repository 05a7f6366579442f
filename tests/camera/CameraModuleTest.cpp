#include "camera/CameraModule.h"
#include "FakeV4l2Io.h"
#include "foundation/FakeClock.h"
#include "parameters/ParaFile.h"
#include "platform/CaptureFourccs.h"

#include <gtest/gtest.h>

#include <linux/videodev2.h>

namespace {

TEST(CameraModule, NoVideoNodesMeansNoCameras)
{
    FakeV4l2Io io;
    FakeClock clock;
    ParaFile settings;
    CameraModule module(io, clock, settings);
    EXPECT_EQ(0, module.Cams().OpenCameras());
    EXPECT_EQ("", module.Cams().GetCameraName(1));
}

// The whole chain on the device seam: listing, size negotiation, RGB
// streaming through mapped buffers and the picture properties.
TEST(CameraModule, OpensAVideoNodeAndDeliversItsFrames)
{
    FakeV4l2Io io;
    FakeV4l2Node node = FakeV4l2Node::Streaming("USB camera", CaptureFourccs::Yuyv, 320, 240);
    v4l2_frmsizeenum vga{};
    vga.type = V4L2_FRMSIZE_TYPE_DISCRETE;
    vga.discrete = {640, 480};
    v4l2_frmsizeenum qvga = vga;
    qvga.discrete = {320, 240};
    node.formats = {{CaptureFourccs::Yuyv, {qvga, vga}}};
    node.exact = {{640, 480, CaptureFourccs::Yuyv}, {320, 240, CaptureFourccs::Yuyv}};
    node.rowAlign = 64; // 1920 bytes a row: no padding at 640; padded at 320
    node.controls[V4L2_CID_BRIGHTNESS] = {0, 255, 1, 128, 90, false};
    io.AddNode("/dev/video0", node);
    FakeClock clock;
    ParaFile settings;
    CameraModule module(io, clock, settings);
    VideoCam& cams = module.Cams();

    ASSERT_EQ(1, cams.OpenCameras());
    EXPECT_EQ("USB camera", cams.GetDeviceName(1));
    int width = 0;
    int height = 0;
    cams.GetResolution(1, width, height);
    EXPECT_EQ(640, width);
    EXPECT_EQ(480, height);
    ASSERT_EQ(1u, cams.GetParams(1)->GetProperties().size());
    EXPECT_EQ(90, cams.GetParams(1)->GetProperties()[0].value);

    ASSERT_TRUE(cams.SetResolution(1, 320, 240)); // rows of 960 bytes padded to 1024
    ASSERT_TRUE(io.PushFrame("/dev/video0", 0x33));
    std::vector<uint8_t> frame(320 * 240 * 3, 0);
    // Waits on the fake clock until the stream thread has handed the frame over.
    ASSERT_TRUE(cams.GetCapture().GetPixels(0, frame.data(), frame.size()));
    EXPECT_EQ(std::vector<uint8_t>(320 * 240 * 3, 0x33), frame);
    EXPECT_EQ(0, cams.GetCapture().GetMismatchCount(0));
}

} // namespace
