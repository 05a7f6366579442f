#pragma once

#include "camera/RgbImage.h"

class CamParams;

// Turns a grabbed frame into the picture a display shows: mirrored, turned,
// made grey, marked with crosshair and circle at camera resolution, and
// scaled down to fit the display. Never enlarges.
class CameraImagePipeline {
public:
    enum Flags {
        MirrorLeftRight = 1,
        MirrorTopBottom = 2,
        TurnClockwise = 4,
        TurnCounterClockwise = 8,
        Turn180 = 16,
        TurnFree = 32,
        Grey = 64,
    };

    struct Placement {
        double x = 50.0; // crosshair in percent of the shown picture
        double y = 50.0;
        bool freeTurn = false;
        double angle = 0.0; // free turn in degrees, when freeTurn
    };

    // Where the crosshair lands after the picture's transformations.
    static Placement Place(int flags, double angle, double crossX, double crossY);
    // Crosshair pixel of a width x height picture.
    static void CrossPixel(double x, double y, int width, int height, int& px, int& py);
    // Circle radius in pixels for a picture of that height.
    static int CircleRadiusPixels(double radiusPercent, int height);
    // The size a width x height picture is scaled to for a target area.
    static void FitSize(int width, int height, int targetWidth, int targetHeight, int& outWidth, int& outHeight);

    // Everything but the fitting: turned, grey, marked at camera resolution.
    static void Draw(const CamParams& params, RgbImage& image);
    // The drawn picture scaled down to fit; invalid for an empty target.
    static RgbImage Fit(const RgbImage& image, int targetWidth, int targetHeight);
    static void Process(const CamParams& params, RgbImage& image, int targetWidth, int targetHeight);
};
