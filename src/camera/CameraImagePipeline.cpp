/*
 * Computes where the crosshair lands and applies the matching changes to the picture. Place and
 * Draw must use the same order (mirrors, quarter turns, half turn, free turn), or the crosshair
 * would leave the spot it marks. Positions are percentages until the turns are done and become
 * pixels only then, because a quarter turn swaps width and height. Crosshair and circle are drawn
 * last at camera resolution, and Process then scales the result down.
 */
#include "camera/CameraImagePipeline.h"

#include "camera/CamParams.h"
#include "foundation/MathUtils.h"

CameraImagePipeline::Placement CameraImagePipeline::Place(int flags, double angle, double x, double y)
{
    Placement p;
    if (flags & MirrorTopBottom)
        y = 100.0 - y;
    if (flags & MirrorLeftRight)
        x = 100.0 - x;
    // Percentages survive the swap of sides. For a crosshair at (20, 30), a clockwise turn gives
    // (70, 20) and a counter-clockwise one (30, 80).
    if (flags & TurnClockwise) {
        const double ox = x;
        x = 100.0 - y;
        y = ox;
    }
    if (flags & TurnCounterClockwise) {
        const double ox = x;
        x = y;
        y = 100.0 - ox;
    }
    if (flags & Turn180) {
        x = 100.0 - x;
        y = 100.0 - y;
    }
    // A negative angle means no free turn: freeTurn stays false and Draw skips the rotation too.
    if ((flags & TurnFree) && angle >= 0.0) {
        // Whole turns are taken off: 725 becomes 365, then 5. Exactly 360 is left as it is.
        while (angle > 360.0)
            angle -= 360.0;
        double polarAngle = 0.0;
        double length = 0.0;
        // Turning happens about the centre (50, 50). Picture y grows downwards and the polar maths
        // takes it upwards, so y is negated here and again on the way back.
        Utils::ToPolar(x - 50.0, 50.0 - y, &polarAngle, &length);
        double dx = 0.0;
        double dy = 0.0;
        Utils::FromPolar(polarAngle + angle, length, &dx, &dy);
        x = 50.0 + dx;
        y = 50.0 - dy;
        p.freeTurn = true;
        p.angle = angle;
    }
    p.x = x;
    p.y = y;
    return p;
}

void CameraImagePipeline::CrossPixel(double x, double y, int width, int height, int& px, int& py)
{
    // Fractions are cut off, not rounded. The centre of a 640 x 480 picture, 50 percent each way,
    // is pixel (320, 240).
    px = static_cast<int>(x * static_cast<double>(static_cast<float>(width) / 100.0f));
    py = static_cast<int>(y * static_cast<double>(static_cast<float>(height) / 100.0f));
}

int CameraImagePipeline::CircleRadiusPixels(double radiusPercent, int height)
{
    // The radius is a percentage of the height alone, so the circle stays round: 10 percent of 480
    // is 48 pixels.
    return static_cast<int>(static_cast<double>(static_cast<float>(height) / 100.0f) * radiusPercent);
}

void CameraImagePipeline::FitSize(int width, int height, int targetWidth, int targetHeight, int& outWidth,
                                  int& outHeight)
{
    outWidth = width;
    outHeight = height;
    if (targetWidth >= width && targetHeight >= height)
        return;
    // This test must precede the divisions below, which would otherwise divide by zero.
    if (targetWidth <= 0 || targetHeight <= 0) {
        outWidth = outHeight = 0;
        return;
    }
    const double rw = static_cast<double>(width) / targetWidth;
    const double rh = static_cast<double>(height) / targetHeight;
    // The larger ratio makes both sides fit and keeps the proportions: 1920 x 1080 into 640 x 480
    // gives ratios 3 and 2.25, so the result is 640 x 360.
    const double r = rw > rh ? rw : rh;
    outWidth = static_cast<int>(width / r);
    outHeight = static_cast<int>(height / r);
}

void CameraImagePipeline::Process(const CamParams& params, RgbImage& image, int targetWidth, int targetHeight)
{
    Draw(params, image);
    if (image.IsValid())
        image = Fit(image, targetWidth, targetHeight);
}

RgbImage CameraImagePipeline::Fit(const RgbImage& image, int targetWidth, int targetHeight)
{
    int fitWidth = 0;
    int fitHeight = 0;
    FitSize(image.GetWidth(), image.GetHeight(), targetWidth, targetHeight, fitWidth, fitHeight);
    if (fitWidth == image.GetWidth() && fitHeight == image.GetHeight())
        return image;
    return image.Scaled(fitWidth, fitHeight);
}

void CameraImagePipeline::Draw(const CamParams& params, RgbImage& image)
{
    if (!image.IsValid())
        return;
    const int flags = params.GetImageFlags();
    const Placement place = Place(flags, params.GetAngle(), params.GetCrossX(), params.GetCrossY());
    if (flags & MirrorTopBottom)
        image.MirrorTopBottom();
    if (flags & MirrorLeftRight)
        image.MirrorLeftRight();
    if (flags & Grey)
        image.ToGrey();
    if (flags & TurnClockwise)
        image.Rotate90(true);
    if (flags & TurnCounterClockwise)
        image.Rotate90(false);
    if (flags & Turn180)
        image.Rotate180();
    // RotateFree gets radians: 90 degrees become about 1.571.
    if (place.freeTurn)
        image.RotateFree(place.angle / 180.0 * static_cast<double>(3.1415927410125732f));

    // Read after the turns, as 640 x 480 may be 480 x 640 by now.
    const int width = image.GetWidth();
    const int height = image.GetHeight();
    int px = 0;
    int py = 0;
    CrossPixel(place.x, place.y, width, height, px, py);
    if (params.IsCrossShown()) {
        const CamColour c = params.GetCrossColour();
        // A free turn can carry the crosshair outside the picture; each line is then left out on
        // its own.
        if (py >= 0 && py < height)
            for (int x = 0; x < width; ++x)
                image.SetPixel(x, py, c.red, c.green, c.blue);
        if (px >= 0 && px < width)
            for (int y = 0; y < height; ++y)
                image.SetPixel(px, y, c.red, c.green, c.blue);
    }
    if (params.IsCircleShown()) {
        const CamColour c = params.GetCircleColour();
        const int r = CircleRadiusPixels(params.GetCircleRadius(), height);
        // Steps of 0.3 degrees give about 1200 points; at a radius of 100 pixels neighbours lie
        // roughly half a pixel apart.
        for (double a = 0.0; a < 360.0; a += 0.3) {
            double dx = 0.0;
            double dy = 0.0;
            Utils::FromPolar(a, r, &dx, &dy);
            image.SetPixel(static_cast<int>(dx + px), static_cast<int>(dy + py), c.red, c.green, c.blue);
        }
    }
}
