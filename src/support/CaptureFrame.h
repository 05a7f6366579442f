#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// One capture of the program's windows: a composite image and where it
// stands on the screen. rgb holds width * height * 3 bytes, rows top down;
// an empty frame carries nothing to send.
struct CaptureFrame {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rgb;

    bool IsEmpty() const
    {
        return width <= 0 || height <= 0 || rgb.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 3;
    }
};
