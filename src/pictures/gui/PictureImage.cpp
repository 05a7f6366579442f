/*
 * Turns a picture file into a wxImage: PictureDecoder decodes it, transparency is optionally
 * flattened, then pixels, alpha and resolution are copied across.
 */
#include "pictures/gui/PictureImage.h"

#include "pictures/PictureDecoder.h"

#include <wx/image.h>

#include <algorithm>

bool LoadPictureImage(const std::string& path, wxImage& image, std::string& reason, Transparency transparency)
{
    PictureDecoder::Picture picture;
    if (!PictureDecoder::DecodeFile(path, picture, reason))
        return false;
    if (transparency == Transparency::OverWhite)
        PictureDecoder::CompositeOverWhite(picture);
    // False skips clearing the pixels, since the copy below overwrites all of them: a 2 x 2
    // picture takes 12 bytes.
    wxImage decoded(picture.width, picture.height, false);
    std::copy(picture.rgb.begin(), picture.rgb.end(), decoded.GetData());
    if (!picture.alpha.empty()) {
        // Allocates the alpha plane; without it GetAlpha() returns null.
        decoded.SetAlpha();
        std::copy(picture.alpha.begin(), picture.alpha.end(), decoded.GetAlpha());
    }
    if (picture.dpiX > 0 && picture.dpiY > 0) {
        decoded.SetOption(wxIMAGE_OPTION_RESOLUTIONX, picture.dpiX);
        decoded.SetOption(wxIMAGE_OPTION_RESOLUTIONY, picture.dpiY);
        decoded.SetOption(wxIMAGE_OPTION_RESOLUTIONUNIT, wxIMAGE_RESOLUTION_INCHES);
    }
    // Assigned last, so a refused file leaves the caller's image untouched.
    image = decoded;
    return true;
}
