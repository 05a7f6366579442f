#pragma once

#include "pictures/PictureDecoder.h"

#include <cstdint>
#include <string>
#include <string_view>

// Pixel size of a picture from its file header alone (PNG, GIF, BMP, JPEG,
// TIFF), so that a huge picture is refused before it is decoded.
class ImageHeader {
public:
    // The decoder's pixel limit; the decoder also bounds the memory a
    // picture takes by its bytes a pixel, and says so when it refuses one.
    static constexpr std::int64_t MaxPixels = PictureDecoder::MaxPixels;

    struct Size {
        std::int64_t width = 0, height = 0;
    };
    // False when the bytes are none of the known formats or are cut short.
    static bool Read(std::string_view bytes, Size& size);
    // False with a message naming the size when the picture is too large to
    // load; a file of unknown format passes (its decoder decides).
    static bool CheckFile(const std::string& path, std::string& error);
};
