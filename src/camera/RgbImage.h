#pragma once

#include <cstdint>
#include <vector>

// A 24-bit RGB picture, top row first, with the few transformations the
// camera pictures need. An image without pixels is not valid.
class RgbImage {
public:
    RgbImage() = default;
    RgbImage(int width, int height);
    RgbImage(int width, int height, const uint8_t* rgb);

    bool IsValid() const { return m_width > 0 && m_height > 0; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    const uint8_t* GetData() const { return m_data.data(); }
    uint8_t* GetData() { return m_data.data(); }
    const uint8_t* Pixel(int x, int y) const { return &m_data[Offset(x, y)]; }

    // Sets a pixel; points outside the picture are ignored.
    void SetPixel(int x, int y, uint8_t r, uint8_t g, uint8_t b);

    void MirrorLeftRight();
    void MirrorTopBottom();
    void ToGrey();
    void Rotate90(bool clockwise);
    void Rotate180();
    // Turns about the picture centre, counter-clockwise on the screen for a
    // positive angle, interpolating; the picture grows to the bounding
    // rectangle of the turned one, the corners filled black.
    void RotateFree(double radians);
    // Resamples to width x height, averaging the covered source pixels.
    void Scale(int width, int height) { *this = Scaled(width, height); }
    RgbImage Scaled(int width, int height) const;
    // Takes `rgb` (width x height x 3 bytes) as its pixels without copying
    // and hands its former pixels back in `rgb`.
    bool SwapPixels(int width, int height, std::vector<uint8_t>& rgb);

private:
    std::size_t Offset(int x, int y) const
    {
        return (static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) + static_cast<std::size_t>(x)) * 3;
    }

    int m_width = 0;
    int m_height = 0;
    std::vector<uint8_t> m_data;
};
