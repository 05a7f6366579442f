#include "pictures/gui/PictureImage.h"

#include "pictures/PictureDecoder.h"

#include <wx/image.h>

#include <algorithm>

bool LoadPictureImage(const std::string& path, wxImage& image, std::string& reason)
{
    PictureDecoder::Picture picture;
    if (!PictureDecoder::DecodeFile(path, picture, reason))
        return false;
    wxImage decoded(picture.width, picture.height, false);
    std::copy(picture.rgb.begin(), picture.rgb.end(), decoded.GetData());
    if (!picture.alpha.empty()) {
        decoded.SetAlpha();
        std::copy(picture.alpha.begin(), picture.alpha.end(), decoded.GetAlpha());
    }
    image = decoded;
    return true;
}
