/*
 * Edits grey rasters without touching the input, and works out the numbers for cropping,
 * previewing, rotating and sizing them. Nothing here keeps state, so the calls may come in any
 * order. Crop takes its rectangle from CropRect, and OriginalSize takes its height from
 * AspectHeight when the aspect is kept.
 */
#include "import/BmpImageOps.h"

#include <algorithm>
#include <cmath>

namespace {

// Two decimals, halves away from zero: 84.6666 becomes 8466.66, then 8467, then 84.67.
double Round2(double v)
{
    return std::round(v * 100) / 100;
}

} // namespace

GreyRaster BmpImageOps::Rotate90(const GreyRaster& in, bool clockwise)
{
    // Width and height swap: a 3 x 2 picture becomes 2 x 3, and clockwise its pixel (0, 0) lands
    // at (0, 2).
    GreyRaster out(in.height, in.width);
    // Row 0 is the bottom: a clockwise turn takes (x, y) to (y, w - 1 - x).
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x) {
            if (clockwise)
                out.At(y, in.width - 1 - x) = in.At(x, y);
            else
                out.At(in.height - 1 - y, x) = in.At(x, y);
        }
    return out;
}

GreyRaster BmpImageOps::Rotate180(const GreyRaster& in)
{
    GreyRaster out = in;
    // Reversing the whole run of pixels turns rows and columns at once; this relies on rows stored
    // back to back.
    std::reverse(out.pixels.begin(), out.pixels.end());
    return out;
}

GreyRaster BmpImageOps::Mirror(const GreyRaster& in, bool leftToRight)
{
    GreyRaster out(in.width, in.height);
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x)
            out.At(x, y) = leftToRight ? in.At(in.width - 1 - x, y) : in.At(x, in.height - 1 - y);
    return out;
}

GreyRaster BmpImageOps::Invert(const GreyRaster& in)
{
    GreyRaster out = in;
    for (auto& p : out.pixels)
        p = static_cast<std::uint8_t>(255 - p);
    return out;
}

GreyRaster BmpImageOps::Mono(const GreyRaster& in, int pickedGrey)
{
    GreyRaster out = in;
    for (auto& p : out.pixels)
        p = p == pickedGrey ? 255 : 0;
    return out;
}

BmpImageOps::Rect BmpImageOps::CropRect(int width, int height, int x0, int y0, int x1, int y1)
{
    if (width <= 0 || height <= 0)
        return {};
    // std::clamp needs an upper bound not below the lower one, which the size check above ensures.
    const auto cut = [](int v, int size) { return std::clamp(v, 0, size - 1); };
    x0 = cut(x0, width);
    x1 = cut(x1, width);
    y0 = cut(y0, height);
    y1 = cut(y1, height);
    // Both corners belong to the rectangle, hence the + 1: columns 5 and 2 give left 2 and width
    // 4.
    return {std::min(x0, x1), std::min(y0, y1), std::abs(x1 - x0) + 1, std::abs(y1 - y0) + 1};
}

GreyRaster BmpImageOps::Crop(const GreyRaster& in, int x0, int y0, int x1, int y1)
{
    if (in.width <= 0 || in.height <= 0)
        return in;
    const Rect r = CropRect(in.width, in.height, x0, y0, x1, y1);
    GreyRaster out(r.width, r.height);
    // With a picture 10 rows high, top 2 and height 3, y = 0 reads raster row 7 and writes row 2.
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            // Preview rows count from the top; raster rows from the bottom.
            out.At(x, out.height - 1 - y) = in.At(r.left + x, in.height - 1 - (r.top + y));
    return out;
}

double BmpImageOps::PreviewScale(int windowWidth, int windowHeight, int imageWidth, int imageHeight)
{
    if (imageWidth <= 0 || imageHeight <= 0)
        return 1.0;
    // A window not laid out yet has no size to fit.
    if (windowWidth <= 0 || windowHeight <= 0)
        return 1.0;
    // A 400 x 300 window and an 800 x 400 picture give 0.5 and 0.75; the smaller keeps both
    // directions inside.
    const double fx = static_cast<double>(windowWidth) / imageWidth;
    const double fy = static_cast<double>(windowHeight) / imageHeight;
    return std::min(fx, fy);
}

bool BmpImageOps::RotationRadians(double degrees, double& radians)
{
    // Written as a negation so that NaN is turned down too.
    if (!(degrees > 0))
        return false;
    // Whole turns off without a loop (a huge angle would spin it for ages).
    if (degrees > 360) {
        degrees = std::fmod(degrees, 360.0);
        // 450 becomes 90, but 720 leaves 0, which is put back to 360 so that the angle stays above
        // 0.
        if (degrees == 0)
            degrees = 360;
    }
    // The single-precision pi keeps turned pictures as operators know them.
    radians = degrees / 180 * 3.141592502593994;
    return true;
}

double BmpImageOps::AspectHeight(double width, double imageWidth, double imageHeight)
{
    return Round2(width / imageWidth * imageHeight);
}

bool BmpImageOps::OriginalSize(double imageWidth, double imageHeight, int resX, int resY, int unit, bool keepAspect,
                               Size& size)
{
    double mmPerUnit = 0;
    if (unit == 1)
        mmPerUnit = 25.4;
    else if (unit == 2)
        mmPerUnit = 10;
    // A factor still at 0 marks an unknown unit; the resolution test also keeps the divisors below
    // from being 0.
    if (mmPerUnit == 0 || resX < 1 || resY < 1)
        return false;
    // 600 pixels at 300 per inch give 600 / 300 * 25.4 = 50.8 mm. With the aspect kept, the height
    // follows from this rounded width.
    size.width = Round2(imageWidth / resX * mmPerUnit);
    size.height =
        keepAspect ? AspectHeight(size.width, imageWidth, imageHeight) : Round2(imageHeight / resY * mmPerUnit);
    return true;
}
