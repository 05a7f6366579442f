#pragma once

#include "widgets/StatusPicture.h"

#include <wx/bitmap.h>

#include <string>

// The program's own status and warning signs, drawn here: a file of the same
// name in the images folder replaces one, so a dialog that warns shows the
// sign the main window shows. Status signs are 64 x 64, the attention sign
// and the empty picture 32 x 32.
class StatusPictures {
public:
    static wxBitmap Draw(StatusPicture picture);
    // The picture of that file in the folder (with its trailing '/') when it
    // reads as an image, else the drawn one; fromFile tells which.
    static wxBitmap FromFolder(const std::string& folder, StatusPicture picture, bool* fromFile = nullptr);
    // FromFolder over the program's images folder.
    static wxBitmap FromImagesFolder(StatusPicture picture);
};
