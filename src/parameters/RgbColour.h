#pragma once

#include <cstdint>

// A display colour; alpha is always opaque for the stored colours.
struct RgbColour {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 255;

    bool operator==(const RgbColour& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    bool operator!=(const RgbColour& o) const { return !(*this == o); }
};
