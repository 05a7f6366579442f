#pragma once

#include "import/GreyRaster.h"

class wxImage;

// Brings a toolkit picture onto the engraving grid: rescaled with the
// highest quality to columns × rows, grey by 0.299 red, 0.587 green and
// 0.114 blue, and turned so that row 0 is the bottom edge.
class WxImageRaster {
public:
    static GreyRaster Prepare(const wxImage& image, int columns, int rows);
    // The same without rescaling (the picture edits work on this).
    static GreyRaster Grey(const wxImage& image);
};
