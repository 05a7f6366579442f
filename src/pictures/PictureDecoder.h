#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Decodes pictures that come from outside, with decoders that refuse a
// damaged file instead of reading past it: GIF with giflib, JPEG with libjpeg,
// XPM here (X11's colour names); PNG (checked whole by libpng first), TIFF,
// BMP, ICO/CUR, PNM and TGA with gdk-pixbuf's loaders. Other picture formats
// are refused by name. The result never depends on memory contents. A size is
// checked before the library allocates for it, so no file takes more memory
// than MaxDecodeBytes.
class PictureDecoder {
public:
    struct Picture {
        int width = 0, height = 0;
        // Three bytes a pixel, row by row from the top.
        std::vector<unsigned char> rgb;
        // One byte a pixel (255 opaque); empty when the picture has none.
        std::vector<unsigned char> alpha;
        // Dots per inch the file states; 0 when it states none.
        int dpiX = 0, dpiY = 0;
    };

    // Most pixels a picture may have.
    static constexpr std::int64_t MaxPixels = 100'000'000;
    // Bound on the memory one decode takes: the library's buffers, the
    // result and the toolkit's copy of it.
    static constexpr std::int64_t MaxDecodeBytes = std::int64_t{1600} << 20;
    // Most stored bytes a pixel (samples times their size) a file may name.
    static constexpr int MaxStoredBytesPerPixel = 16;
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
    // Transparency over white: what is transparent is background, never burnt.
    static void CompositeOverWhite(Picture& picture);
};
