#pragma once

#include "support/CaptureFrame.h"

#include <cstdint>
#include <vector>

// Puts the images of the program's own windows into one frame: the box
// around all of them, grey wherever no window lies, later windows over
// earlier ones. Nothing of the screen between the windows is ever read.
class CaptureComposer {
public:
    static constexpr uint8_t Grey = 0x80;
    // Frames are cut to this size (from the top-left corner of the box).
    static constexpr int32_t MaxWidth = 4096;
    static constexpr int32_t MaxHeight = 4096;

    // pixels: width * height * 4 bytes, each pixel B, G, R, X (a 32-bit
    // native-endian 0xXXRRGGBB as image surfaces hold them), rows top down.
    struct Window {
        int32_t x = 0;
        int32_t y = 0;
        int32_t width = 0;
        int32_t height = 0;
        int32_t stride = 0; // bytes per row
        std::vector<uint8_t> pixels;
    };

    // Windows whose pixels do not fit their size are left out; no window: an empty frame.
    static CaptureFrame Compose(const std::vector<Window>& windows);
};
