// A toolkit picture brought onto the engraving grid.
#include "import/gui/WxImageRaster.h"

#include "support/gui/GuiTest.h"

#include <wx/image.h>

namespace {

using WxImageRasterTest = GuiTest;

TEST_F(WxImageRasterTest, GreyWeightsAndBottomRowFirst)
{
    wxImage image(2, 2);
    image.SetRGB(0, 0, 255, 0, 0);     // top left red
    image.SetRGB(1, 0, 0, 255, 0);     // top right green
    image.SetRGB(0, 1, 0, 0, 255);     // bottom left blue
    image.SetRGB(1, 1, 255, 255, 255); // bottom right white
    const GreyRaster r = WxImageRaster::Prepare(image, 2, 2);
    ASSERT_EQ(r.width, 2);
    ASSERT_EQ(r.height, 2);
    // Row 0 of the raster is the bottom row of the image, so blue comes first: 0.114 * 255 is
    // about 29. Red and green from the top row follow in row 1 with about 76 and 150. The
    // tolerance of 1 allows for rounding.
    EXPECT_NEAR(r.At(0, 0), 0.114 * 255, 1);
    EXPECT_EQ(r.At(1, 0), 255);
    EXPECT_NEAR(r.At(0, 1), 0.299 * 255, 1);
    EXPECT_NEAR(r.At(1, 1), 0.587 * 255, 1);
}

TEST_F(WxImageRasterTest, RescaledOntoTheGrid)
{
    wxImage image(40, 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) {
            const unsigned char v = x < 20 ? 0 : 255;
            image.SetRGB(x, y, v, v, v);
        }
    const GreyRaster r = WxImageRaster::Prepare(image, 4, 2);
    ASSERT_EQ(r.width, 4);
    ASSERT_EQ(r.height, 2);
    // Each grid cell covers 10 by 10 pixels and the edge at x = 20 falls between cells 1 and 2, so
    // the outer cells stay close to black and white.
    EXPECT_LT(r.At(0, 0), 30);
    EXPECT_GT(r.At(3, 1), 225);
    // An image without data still gives a full raster of 3 * 2 pixels.
    EXPECT_EQ(WxImageRaster::Prepare(wxImage(), 3, 2).pixels.size(), 6u);
}

} // namespace
