#pragma once

#include <cstdint>
#include <vector>

// An 8-bit grey picture; row 0 is the bottom edge, so Y grows upwards like
// the machine's.
struct GreyRaster {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels; // row by row from the bottom

    GreyRaster() = default;
    GreyRaster(int w, int h, std::uint8_t fill = 255)
        : width(w), height(h), pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), fill)
    {}
    std::uint8_t At(int x, int y) const
    {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    }
    std::uint8_t& At(int x, int y)
    {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    }
};
