/*
 * Applies one picture edit per function and returns the result as a new wxImage, leaving the
 * caller's picture unchanged. Turns, mirrors and cuts pass their result through KeepResolution,
 * which puts the resolution options back on. The geometry checks, angle and crop rectangle, come
 * from BmpImageOps.
 */
#include "import/gui/WxImageEdits.h"

#include "import/BmpImageOps.h"

#include <utility>

namespace {

// The resolution options of from on to; swapped: X and Y change places.
wxImage KeepResolution(const wxImage& from, wxImage to, bool swapped = false)
{
    if (!to.IsOk())
        return to;
    const wxString x = swapped ? wxIMAGE_OPTION_RESOLUTIONY : wxIMAGE_OPTION_RESOLUTIONX;
    const wxString y = swapped ? wxIMAGE_OPTION_RESOLUTIONX : wxIMAGE_OPTION_RESOLUTIONY;
    // Pairs of source and target option. Swapped, a picture of 300 by 600 comes out as 600 by 300,
    // while the unit stays as it is. An option the source lacks is not set on the target.
    const std::pair<wxString, wxString> keys[] = {{x, wxIMAGE_OPTION_RESOLUTIONX},
                                                  {y, wxIMAGE_OPTION_RESOLUTIONY},
                                                  {wxIMAGE_OPTION_RESOLUTIONUNIT, wxIMAGE_OPTION_RESOLUTIONUNIT}};
    for (const auto& [source, target] : keys)
        if (from.HasOption(source))
            to.SetOption(target, from.GetOption(source));
    return to;
}

} // namespace

namespace WxImageEdits {

wxImage Rotate90(const wxImage& image, bool clockwise)
{
    if (!image.IsOk())
        return image;
    return KeepResolution(image, image.Rotate90(clockwise), true);
}

wxImage Rotate180(const wxImage& image)
{
    if (!image.IsOk())
        return image;
    return KeepResolution(image, image.Rotate180());
}

wxImage Mirror(const wxImage& image, bool horizontally)
{
    if (!image.IsOk())
        return image;
    return KeepResolution(image, image.Mirror(horizontally));
}

wxImage Rotate(const wxImage& image, double degrees)
{
    double radians = 0;
    if (!image.IsOk() || !BmpImageOps::RotationRadians(degrees, radians))
        return image;
    // The centre is found by integer division, so a width of 101 turns about x = 50.
    return KeepResolution(image, image.Rotate(radians, wxPoint(image.GetWidth() / 2, image.GetHeight() / 2), true));
}

wxImage Mono(const wxImage& image, unsigned char red, unsigned char green, unsigned char blue)
{
    return image.ConvertToMono(red, green, blue);
}

wxImage Crop(const wxImage& image, int x0, int y0, int x1, int y1)
{
    if (!image.IsOk())
        return image;
    // GetSubImage needs a rectangle inside the picture, so the raw corners go through CropRect
    // first.
    const auto r = BmpImageOps::CropRect(image.GetWidth(), image.GetHeight(), x0, y0, x1, y1);
    return KeepResolution(image, image.GetSubImage(wxRect(r.left, r.top, r.width, r.height)));
}

wxImage Invert(const wxImage& image)
{
    // wxImage objects share their pixels when assigned; without the deep copy, writing through
    // GetData would change the caller's picture too.
    wxImage out = image.Copy();
    if (!out.IsOk())
        return out;
    unsigned char* p = out.GetData();
    // Widened before multiplying: 30000 by 30000 pixels need 2.7 billion bytes, more than a 32-bit
    // int holds. Alpha is stored apart from these three bytes per pixel and is not touched.
    const size_t bytes = static_cast<size_t>(out.GetWidth()) * static_cast<size_t>(out.GetHeight()) * 3;
    for (size_t i = 0; i < bytes; ++i)
        p[i] = static_cast<unsigned char>(255 - p[i]);
    return out;
}

wxImage Grey(const wxImage& image)
{
    return image.ConvertToGreyscale(0.299, 0.587, 0.114);
}

} // namespace WxImageEdits
