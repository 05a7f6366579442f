/*
 * Checks the picture path from the geometry to the finished pixels. Place, FitSize and
 * CircleRadiusPixels are tested as plain calculations on percentages and sizes. Process is then
 * run on small images with settings taken from a CamParams, and single pixels or colour counts
 * show whether turning, mirroring, grey, scaling and the overlays came out right. The last test
 * covers the averaging in RgbImage::Scale by itself.
 */
#include "camera/CameraImagePipeline.h"
#include "CameraTestSupport.h"
#include "camera/CamParams.h"
#include "camera/CaptureLibrary.h"
#include "foundation/FakeClock.h"

#include <gtest/gtest.h>

namespace {

using Pipeline = CameraImagePipeline;

TEST(CameraImagePipeline, PlacesTheCrosshairWithThePicture)
{
    struct Case {
        int flags;
        double angle, x, y;
        double ex, ey;
        bool freeTurn;
        double eAngle;
    };
    // Positions are percentages, and mirroring comes before turning. In the first row (10, 20) is
    // mirrored to (90, 20), and the clockwise turn maps (x, y) to (100 - y, x), giving (80, 90). A
    // free angle of -10 turns nothing, 725 is reduced by two full turns to 5, and 360 stays 360
    // rather than becoming 0.
    const std::vector<Case> cases = {
        {Pipeline::MirrorLeftRight | Pipeline::TurnClockwise, 0, 10, 20, 80, 90, false, 0},
        {Pipeline::MirrorTopBottom, 0, 10, 20, 10, 80, false, 0},
        {Pipeline::TurnCounterClockwise, 0, 10, 20, 20, 90, false, 0},
        {Pipeline::Turn180, 0, 10, 20, 90, 80, false, 0},
        {Pipeline::TurnFree, -10, 10, 20, 10, 20, false, 0},
        {Pipeline::TurnFree, 725, 50, 50, 50, 50, true, 5},
        {Pipeline::TurnFree, 360, 50, 50, 50, 50, true, 360},
        // A quarter turn counter-clockwise moves a point right of centre to above it.
        {Pipeline::TurnFree, 90, 70, 50, 50, 30, true, 90},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const auto p = Pipeline::Place(c.flags, c.angle, c.x, c.y);
        // A tolerance is needed because the free turn is computed in floating point.
        EXPECT_NEAR(c.ex, p.x, 1e-9) << i;
        EXPECT_NEAR(c.ey, p.y, 1e-9) << i;
        EXPECT_EQ(c.freeTurn, p.freeTurn) << i;
        EXPECT_DOUBLE_EQ(c.eAngle, p.angle) << i;
    }
}

TEST(CameraImagePipeline, FitsDownButNeverEnlarges)
{
    struct Case {
        int w, h, tw, th, ew, eh;
    };
    // In the first row the height is the tighter limit: 1280 * 400 / 960 = 533.3, cut to 533. A
    // box larger than the picture leaves its size alone, and a box without width gives 0 x 0.
    const std::vector<Case> cases = {
        {1280, 960, 640, 400, 533, 400},
        {1280, 960, 640, 480, 640, 480},
        {1280, 960, 2000, 2000, 1280, 960},
        {1280, 960, 0, 400, 0, 0},
    };
    for (const Case& c : cases) {
        int w = 0;
        int h = 0;
        Pipeline::FitSize(c.w, c.h, c.tw, c.th, w, h);
        EXPECT_EQ(c.ew, w) << c.tw << "x" << c.th;
        EXPECT_EQ(c.eh, h) << c.tw << "x" << c.th;
    }
}

class PipelineDrawTest : public ::testing::Test {
protected:
    PipelineDrawTest()
    {
        m_backend.AddDevice({});
        // Zero for both sizes takes the device's default format. The members, m_params included,
        // already exist when this runs.
        m_library.SetupDevice(0, 0, 0);
    }

    static bool Is(const RgbImage& image, int x, int y, uint8_t r, uint8_t g, uint8_t b)
    {
        const uint8_t* p = image.Pixel(x, y);
        return p[0] == r && p[1] == g && p[2] == b;
    }

    // Counts exact matches only, so a blended pixel does not count.
    static int CountColour(const RgbImage& image, uint8_t r, uint8_t g, uint8_t b)
    {
        int n = 0;
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = 0; x < image.GetWidth(); ++x)
                n += Is(image, x, y, r, g, b);
        return n;
    }

    // The order matters: each of the later members is built on earlier ones and must be destroyed
    // before them.
    FakeClock m_clock;
    FakeCaptureBackend m_backend{m_clock};
    CaptureLibrary m_library{m_backend, m_clock};
    CamParams m_params{0, m_library};
};

TEST_F(PipelineDrawTest, CrosshairAtTheEdgeDrawsOnlyItsOtherLine)
{
    RgbImage centre(640, 480);
    // The 2000 x 2000 box keeps the picture unscaled, so the pixel counts below are exact.
    Pipeline::Process(m_params, centre, 2000, 2000);
    // One row and one column, less the pixel where they cross.
    EXPECT_EQ(640 + 480 - 1, CountColour(centre, 255, 0, 0));
    EXPECT_TRUE(Is(centre, 320, 0, 255, 0, 0));
    EXPECT_TRUE(Is(centre, 0, 240, 255, 0, 0));

    // 100 percent of 640 is column 640, one past the last, so the vertical line is dropped and the
    // row of 640 pixels remains.
    m_params.SetCrossPosition(100, 50);
    RgbImage edge(640, 480);
    Pipeline::Process(m_params, edge, 2000, 2000);
    EXPECT_EQ(640, CountColour(edge, 255, 0, 0));
    EXPECT_TRUE(Is(edge, 639, 240, 255, 0, 0));

    m_params.SetCrossPosition(100, 100);
    RgbImage corner(640, 480);
    Pipeline::Process(m_params, corner, 2000, 2000);
    EXPECT_EQ(0, CountColour(corner, 255, 0, 0));
}

TEST_F(PipelineDrawTest, CircleRadiusIsAPercentOfTheHeight)
{
    // The red lines would otherwise run through the points tested below.
    m_params.SetCross(false, {255, 0, 0});
    m_params.SetCircle(true, {0, 0, 255});
    RgbImage image(640, 480);
    Pipeline::Process(m_params, image, 2000, 2000);
    // 10 percent of 480 is 48, and the same 48 pixels apply across, so the circle stays round on a
    // wide picture.
    EXPECT_EQ(48, Pipeline::CircleRadiusPixels(10, 480));
    EXPECT_TRUE(Is(image, 320 + 48, 240, 0, 0, 255));
    EXPECT_TRUE(Is(image, 320, 240 + 48, 0, 0, 255));
    // Points inside the circle stay untouched: only the outline is drawn.
    EXPECT_FALSE(Is(image, 320 + 40, 240, 0, 0, 255));
    EXPECT_FALSE(Is(image, 320, 240, 0, 0, 255));

    // Around a corner only the quarter inside the picture is drawn.
    m_params.SetCrossPosition(0, 0);
    RgbImage corner(640, 480);
    Pipeline::Process(m_params, corner, 2000, 2000);
    EXPECT_TRUE(Is(corner, 48, 0, 0, 0, 255));
    EXPECT_GT(CountColour(corner, 0, 0, 255), 10);
    // A quarter of the outline is expected. The limit of a third leaves room for the end points on
    // the two axes.
    EXPECT_LT(CountColour(corner, 0, 0, 255), CountColour(image, 0, 0, 255) / 3);
}

TEST_F(PipelineDrawTest, TransformsAndScalesThePicture)
{
    // The crosshair would paint over the few pixels these tiny images have.
    m_params.SetCross(false, {255, 0, 0});
    RgbImage image(4, 2);
    image.SetPixel(0, 0, 255, 0, 0);
    m_params.SetImageFlags(Pipeline::TurnClockwise, 0);
    // Process changes the image it is given, so the source is copied for the next step.
    RgbImage turned = image;
    Pipeline::Process(m_params, turned, 100, 100);
    ASSERT_EQ(2, turned.GetWidth());
    ASSERT_EQ(4, turned.GetHeight());
    // Clockwise, the top left corner becomes the top right one, and 4 x 2 becomes 2 x 4.
    EXPECT_TRUE(Is(turned, 1, 0, 255, 0, 0));

    m_params.SetImageFlags(Pipeline::MirrorLeftRight | Pipeline::Grey, 0);
    RgbImage grey = image;
    Pipeline::Process(m_params, grey, 100, 100);
    // Mirroring moves the pixel from column 0 to 3. Pure red weighs 0.299 in the grey value: 0.299
    // * 255 = 76.2, cut to 76.
    EXPECT_TRUE(Is(grey, 3, 0, 76, 76, 76));

    // A full free turn keeps the size; a quarter turn swaps it.
    m_params.SetImageFlags(Pipeline::TurnFree, 360);
    RgbImage full(64, 48);
    Pipeline::Process(m_params, full, 1000, 1000);
    EXPECT_EQ(64, full.GetWidth());
    EXPECT_EQ(48, full.GetHeight());
    m_params.SetImageFlags(Pipeline::TurnFree, 90);
    RgbImage quarter(64, 48);
    // Middle of the right edge: the turn takes (63, 24) to (24, 0).
    quarter.SetPixel(63, 24, 0, 255, 0);
    Pipeline::Process(m_params, quarter, 1000, 1000);
    EXPECT_EQ(48, quarter.GetWidth());
    EXPECT_EQ(64, quarter.GetHeight());
    // The right edge turns to the top.
    EXPECT_GT(quarter.Pixel(24, 0)[1], 100);

    m_params.SetImageFlags(0, 0);
    RgbImage big(1280, 960);
    // The same numbers as in the FitSize table, now through the whole pipeline.
    Pipeline::Process(m_params, big, 640, 400);
    EXPECT_EQ(533, big.GetWidth());
    EXPECT_EQ(400, big.GetHeight());
}

TEST(RgbImage, ScaleAveragesTheCoveredPixels)
{
    RgbImage image(4, 2);
    image.SetPixel(0, 0, 200, 0, 0);
    image.SetPixel(1, 1, 100, 0, 0);
    // Each target pixel covers a 2 x 2 block. The left one averages (200 + 0 + 0 + 100) / 4 = 75.
    image.Scale(2, 1);
    ASSERT_EQ(2, image.GetWidth());
    EXPECT_EQ(75, image.Pixel(0, 0)[0]);
    EXPECT_EQ(0, image.Pixel(1, 0)[0]);
    // A size of zero leaves an invalid image instead of failing.
    image.Scale(0, 1);
    EXPECT_FALSE(image.IsValid());
}

} // namespace
