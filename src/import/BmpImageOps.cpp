#include "import/BmpImageOps.h"

#include <algorithm>
#include <cmath>

namespace {

double Round2(double v)
{
    return std::round(v * 100) / 100;
}

} // namespace

GreyRaster BmpImageOps::Rotate90(const GreyRaster& in, bool clockwise)
{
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

GreyRaster BmpImageOps::Crop(const GreyRaster& in, int x0, int y0, int x1, int y1)
{
    if (in.width <= 0 || in.height <= 0)
        return in;
    const auto cut = [](int v, int size) { return std::clamp(v, 0, size - 1); };
    x0 = cut(x0, in.width);
    x1 = cut(x1, in.width);
    y0 = cut(y0, in.height);
    y1 = cut(y1, in.height);
    const int left = std::min(x0, x1), right = std::max(x0, x1);
    const int top = std::min(y0, y1), bottom = std::max(y0, y1);
    GreyRaster out(right - left + 1, bottom - top + 1);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            // Preview rows count from the top; raster rows from the bottom.
            out.At(x, out.height - 1 - y) = in.At(left + x, in.height - 1 - (top + y));
    return out;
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
    if (mmPerUnit == 0 || resX < 1 || resY < 1)
        return false;
    size.width = Round2(imageWidth / resX * mmPerUnit);
    size.height =
        keepAspect ? AspectHeight(size.width, imageWidth, imageHeight) : Round2(imageHeight / resY * mmPerUnit);
    return true;
}
