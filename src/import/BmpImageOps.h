#pragma once

#include "import/GreyRaster.h"

// Edits of a grey picture (row 0 at the bottom) and the workpiece-size rules.
class BmpImageOps {
public:
    static GreyRaster Rotate90(const GreyRaster& in, bool clockwise);
    static GreyRaster Rotate180(const GreyRaster& in);
    static GreyRaster Mirror(const GreyRaster& in, bool leftToRight);
    static GreyRaster Invert(const GreyRaster& in);
    // Pixels of exactly the picked grey become white, all others black.
    static GreyRaster Mono(const GreyRaster& in, int pickedGrey);
    // The rectangle spanned by both corners inclusively, however it was
    // drawn; corners beyond the picture are cut at its last column and row.
    // Corners count from the top like the preview's.
    static GreyRaster Crop(const GreyRaster& in, int x0, int y0, int x1, int y1);
    // The rectangle Crop takes: left/top corner and size, inside the picture.
    struct Rect {
        int left = 0, top = 0, width = 0, height = 0;
    };
    static Rect CropRect(int width, int height, int x0, int y0, int x1, int y1);

    // Factor a picture is shown with in a preview window: shrunk or enlarged
    // to fill it in one direction, the other fitting; 1 for a window of no
    // size.
    static double PreviewScale(int windowWidth, int windowHeight, int imageWidth, int imageHeight);
    // The free rotation's angle in radians; false when nothing is to be
    // turned (0 degrees or less). Whole turns above 360 are dropped.
    static bool RotationRadians(double degrees, double& radians);

    // Height that keeps the picture's aspect for a width, as the field shows it (2 decimals).
    static double AspectHeight(double width, double imageWidth, double imageHeight);
    struct Size {
        double width = 0, height = 0;
    };
    // Size from the picture's resolution (unit 1 inch, 2 centimetre); false
    // when the file gives none usable. With keepAspect the height follows the
    // width by the picture's aspect, otherwise the Y resolution.
    static bool OriginalSize(double imageWidth, double imageHeight, int resX, int resY, int unit, bool keepAspect,
                             Size& size);
};
