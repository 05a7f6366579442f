#include "import/gui/WxImageEdits.h"

#include "import/BmpImageOps.h"

namespace WxImageEdits {

wxImage Rotate(const wxImage& image, double degrees)
{
    double radians = 0;
    if (!image.IsOk() || !BmpImageOps::RotationRadians(degrees, radians))
        return image;
    return image.Rotate(radians, wxPoint(image.GetWidth() / 2, image.GetHeight() / 2), true);
}

wxImage Mono(const wxImage& image, unsigned char red, unsigned char green, unsigned char blue)
{
    return image.ConvertToMono(red, green, blue);
}

wxImage Crop(const wxImage& image, int x0, int y0, int x1, int y1)
{
    if (!image.IsOk())
        return image;
    const auto r = BmpImageOps::CropRect(image.GetWidth(), image.GetHeight(), x0, y0, x1, y1);
    return image.GetSubImage(wxRect(r.left, r.top, r.width, r.height));
}

wxImage Invert(const wxImage& image)
{
    wxImage out = image.Copy();
    if (!out.IsOk())
        return out;
    unsigned char* p = out.GetData();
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
