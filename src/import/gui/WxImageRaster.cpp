/*
 * Converts a wxImage into a GreyRaster, scaling first when the size differs and flipping the rows
 * last. Prepare settles size and bad input, then leaves the pixels to Grey.
 */
#include "import/gui/WxImageRaster.h"

#include <wx/image.h>

GreyRaster WxImageRaster::Grey(const wxImage& image)
{
    if (!image.IsOk())
        return {};
    const wxImage grey = image.ConvertToGreyscale(0.299, 0.587, 0.114).Mirror(false);
    GreyRaster out(grey.GetWidth(), grey.GetHeight());
    const unsigned char* rgb = grey.GetData();
    // Pixels are packed three bytes each, row after row, so pixel 2 is read from byte 7.
    for (std::size_t i = 0; i < out.pixels.size(); ++i)
        out.pixels[i] = rgb[3 * i + 1]; // green, as the grey conversion leaves all three equal
    return out;
}

GreyRaster WxImageRaster::Prepare(const wxImage& image, int columns, int rows)
{
    // Bad input still yields a raster of the requested size, with negative counts taken as 0: -3
    // columns and 50 rows give 0 by 50.
    if (!image.IsOk() || columns <= 0 || rows <= 0)
        return GreyRaster(columns > 0 ? columns : 0, rows > 0 ? rows : 0);
    if (image.GetWidth() == columns && image.GetHeight() == rows)
        return Grey(image);
    return Grey(image.Scale(columns, rows, wxIMAGE_QUALITY_HIGH));
}
