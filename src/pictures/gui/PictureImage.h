#pragma once

#include <string>

class wxImage;

enum class Transparency {
    Keep,
    // Transparent pixels become white, the background.
    OverWhite,
};

// Loads a picture file that may come from outside (a drawing, a program's
// prompt) into a toolkit image through PictureDecoder, never through the
// toolkit's own loaders, which read and write past their buffers on damaged
// files. The file's resolution, when it states one, goes with it. False with
// the reason when the file is refused.
bool LoadPictureImage(const std::string& path, wxImage& image, std::string& reason,
                      Transparency transparency = Transparency::Keep);
