#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Decodes pictures that come from outside, with decoders that refuse a
// damaged file instead of reading past it: GIF with giflib; PNG (checked
// whole by libpng first), JPEG, TIFF, BMP, ICO/CUR, PNM, TGA and XPM with
// gdk-pixbuf's loaders. Other picture
// formats are refused by name. The result never depends on memory contents.
class PictureDecoder {
public:
    struct Picture {
        int width = 0, height = 0;
        // Three bytes a pixel, row by row from the top.
        std::vector<unsigned char> rgb;
        // One byte a pixel (255 opaque); empty when the picture has none.
        std::vector<unsigned char> alpha;
    };

    // Most pixels a picture may have.
    static constexpr std::int64_t MaxPixels = 100'000'000;
    // Largest file read whole.
    static constexpr std::uint64_t MaxFileBytes = std::uint64_t{1} << 30;

    // The format named by the first bytes ("GIF", "PNG", "BMP", ...), or
    // empty when no picture format is known.
    static std::string Format(std::string_view bytes);
    // False with the reason in error when the bytes are no picture this
    // import reads, are damaged or cut short, or hold more than maxPixels.
    static bool Decode(std::string_view bytes, Picture& picture, std::string& error,
                       std::int64_t maxPixels = MaxPixels);
    // Reads the file (path in UTF-8) and decodes it.
    static bool DecodeFile(const std::string& path, Picture& picture, std::string& error);
};
