/*
 * Keeps a picture as one block of bytes, three per pixel and row after row without padding, and
 * mirrors, turns, greys or resamples it. The mirrors, ToGrey and Rotate180 work in place;
 * Rotate90, RotateFree and Scaled fill a second image, because they would otherwise overwrite
 * pixels they still have to read. Pixel positions come from Offset, so m_data must hold exactly
 * width x height x 3 bytes, which the constructors and SwapPixels ensure.
 */
#include "camera/RgbImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Negative sizes become 0, and the product is formed in size_t so that a large picture does not
// overflow int. m_data can be sized from the two members because they are declared before it.
RgbImage::RgbImage(int width, int height)
    : m_width(std::max(0, width)), m_height(std::max(0, height)),
      m_data(static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height) * 3, 0)
{}

RgbImage::RgbImage(int width, int height, const uint8_t* rgb) : RgbImage(width, height)
{
    // Null data leaves the picture black at the requested size.
    if (rgb != nullptr && !m_data.empty())
        std::memcpy(m_data.data(), rgb, m_data.size());
}

void RgbImage::SetPixel(int x, int y, uint8_t r, uint8_t g, uint8_t b)
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return;
    uint8_t* p = &m_data[Offset(x, y)];
    p[0] = r;
    p[1] = g;
    p[2] = b;
}

void RgbImage::MirrorLeftRight()
{
    // The two columns walk towards each other until they meet: at width 5, columns 0 and 4, then 1
    // and 3, change places and column 2 stays.
    for (int y = 0; y < m_height; ++y)
        for (int x = 0, x2 = m_width - 1; x < x2; ++x, --x2)
            std::swap_ranges(&m_data[Offset(x, y)], &m_data[Offset(x, y)] + 3, &m_data[Offset(x2, y)]);
}

void RgbImage::MirrorTopBottom()
{
    const std::size_t row = static_cast<std::size_t>(m_width) * 3;
    for (int y = 0, y2 = m_height - 1; y < y2; ++y, --y2)
        std::swap_ranges(&m_data[Offset(0, y)], &m_data[Offset(0, y)] + row, &m_data[Offset(0, y2)]);
}

void RgbImage::ToGrey()
{
    for (std::size_t i = 0; i + 2 < m_data.size(); i += 3) {
        // The sum is taken before a channel is overwritten, and the cast drops the fraction: pure
        // red (255, 0, 0) gives 76.245, so 76 in all three channels.
        const double grey = 0.299 * m_data[i] + 0.587 * m_data[i + 1] + 0.114 * m_data[i + 2];
        const auto v = static_cast<uint8_t>(std::min(255.0, grey));
        m_data[i] = m_data[i + 1] = m_data[i + 2] = v;
    }
}

void RgbImage::Rotate90(bool clockwise)
{
    RgbImage turned(m_height, m_width);
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x) {
            // In a 4 x 3 picture the top left pixel goes to (2, 0), the top right corner, when
            // clockwise, and to (0, 3), the bottom left corner, otherwise.
            const int nx = clockwise ? m_height - 1 - y : y;
            const int ny = clockwise ? x : m_width - 1 - x;
            std::memcpy(&turned.m_data[turned.Offset(nx, ny)], &m_data[Offset(x, y)], 3);
        }
    *this = std::move(turned);
}

void RgbImage::Rotate180()
{
    const std::size_t pixels = m_data.size() / 3;
    // Half a turn reverses the pixel order: of six pixels, 0 and 5, 1 and 4, 2 and 3 change
    // places. Without pixels j wraps to a huge number, so the test of `pixels` has to stop the
    // loop.
    for (std::size_t i = 0, j = pixels - 1; pixels > 0 && i < j; ++i, --j)
        std::swap_ranges(&m_data[i * 3], &m_data[i * 3] + 3, &m_data[j * 3]);
}

void RgbImage::RotateFree(double radians)
{
    if (!IsValid())
        return;
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    // A tiny excess from rounding (a full turn, say) must not add a row.
    const auto extent = [](double v) { return static_cast<int>(std::ceil(v - 1e-3)); };
    // Size of the rectangle around the turned picture: 100 x 100 at 45 degrees needs 141.42 and
    // gets 142 each way.
    const int width = std::max(1, extent(std::fabs(m_width * c) + std::fabs(m_height * s)));
    const int height = std::max(1, extent(std::fabs(m_width * s) + std::fabs(m_height * c)));
    RgbImage turned(width, height);
    const double cx = m_width / 2;
    const double cy = m_height / 2;
    const double ncx = width / 2.0;
    const double ncy = height / 2.0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Screen y grows downwards: a counter-clockwise turn on the screen
            // maps a target point back with the inverse rotation.
            const double dx = x + 0.5 - ncx;
            const double dy = y + 0.5 - ncy;
            const double sx = c * dx - s * dy + cx - 0.5;
            const double sy = s * dx + c * dy + cy - 0.5;
            const int x0 = static_cast<int>(std::floor(sx));
            const int y0 = static_cast<int>(std::floor(sy));
            // A position less than one pixel beyond the left or top edge is kept, since its right
            // or lower neighbour may lie inside.
            if (x0 < -1 || y0 < -1 || x0 >= m_width || y0 >= m_height)
                continue;
            const double fx = sx - x0;
            const double fy = sy - y0;
            uint8_t* out = &turned.m_data[turned.Offset(x, y)];
            for (int ch = 0; ch < 3; ++ch) {
                double sum = 0.0;
                double weight = 0.0;
                for (int k = 0; k < 4; ++k) {
                    // Bit 0 of k picks the right column, bit 1 the lower row. With fx 0.25 and fy
                    // 0.5 the four weights are 0.375, 0.125, 0.375 and 0.125.
                    const int px = x0 + (k & 1);
                    const int py = y0 + (k >> 1);
                    if (px < 0 || py < 0 || px >= m_width || py >= m_height)
                        continue;
                    const double w = ((k & 1) ? fx : 1.0 - fx) * ((k >> 1) ? fy : 1.0 - fy);
                    sum += w * m_data[Offset(px, py) + static_cast<std::size_t>(ch)];
                    weight += w;
                }
                // Dividing by the weight found inside keeps edge pixels from darkening. On an
                // inner row, sx = -0.25 has weight 0.75 and is painted; sx = -0.6 has 0.4 and
                // stays black.
                if (weight > 0.5)
                    out[ch] = static_cast<uint8_t>(std::lround(std::min(255.0, sum / weight)));
            }
        }
    *this = std::move(turned);
}

bool RgbImage::SwapPixels(int width, int height, std::vector<uint8_t>& rgb)
{
    // A wrong size changes neither the picture nor `rgb`. On success the caller gets the former
    // buffer, whose length may differ.
    if (width <= 0 || height <= 0 ||
        rgb.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3)
        return false;
    m_width = width;
    m_height = height;
    m_data.swap(rgb);
    return true;
}

RgbImage RgbImage::Scaled(int width, int height) const
{
    if (!IsValid() || width <= 0 || height <= 0)
        return RgbImage();
    RgbImage scaled(width, height);
    const double rx = static_cast<double>(m_width) / width;
    const double ry = static_cast<double>(m_height) / height;
    // Source columns each target column covers, worked out once.
    std::vector<int> from(static_cast<std::size_t>(width));
    std::vector<int> to(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x) {
        // Shrinking 10 columns to 4 gives the ranges 0-3, 2-5, 5-8 and 7-10, end excluded, so a
        // column on a border counts in both. When enlarging, x0 + 1 keeps the range from being
        // empty.
        const int x0 = static_cast<int>(x * rx);
        from[static_cast<std::size_t>(x)] = x0;
        to[static_cast<std::size_t>(x)] =
            std::max(x0 + 1, std::min(m_width, static_cast<int>(std::ceil((x + 1) * rx))));
    }
    // Rows first, into one line of sums the compiler can vectorise; then
    // the columns of that line.
    const std::size_t rowBytes = static_cast<std::size_t>(m_width) * 3;
    std::vector<unsigned> line(rowBytes);
    for (int y = 0; y < height; ++y) {
        const int y0 = static_cast<int>(y * ry);
        const int y1 = std::max(y0 + 1, std::min(m_height, static_cast<int>(std::ceil((y + 1) * ry))));
        std::fill(line.begin(), line.end(), 0u);
        for (int sy = y0; sy < y1; ++sy) {
            const uint8_t* row = m_data.data() + static_cast<std::size_t>(sy) * rowBytes;
            unsigned* sum = line.data();
            std::size_t i = 0;
            // Blocks of a fixed length let the compiler use vector adds.
            for (; i + 16 <= rowBytes; i += 16)
                for (std::size_t k = 0; k < 16; ++k)
                    sum[i + k] += row[i + k];
            for (; i < rowBytes; ++i)
                sum[i] += row[i];
        }
        uint8_t* out = &scaled.m_data[scaled.Offset(0, y)];
        for (int x = 0; x < width; ++x, out += 3) {
            const int x0 = from[static_cast<std::size_t>(x)];
            const int x1 = to[static_cast<std::size_t>(x)];
            unsigned r = 0;
            unsigned g = 0;
            unsigned b = 0;
            for (const unsigned* p = &line[static_cast<std::size_t>(x0) * 3];
                 p < &line[static_cast<std::size_t>(x1) * 3]; p += 3) {
                r += p[0];
                g += p[1];
                b += p[2];
            }
            // One reciprocal instead of three divisions per pixel.
            const float inverse = 1.0f / static_cast<float>((y1 - y0) * (x1 - x0));
            // The cast truncates, so adding 0.5 rounds to the nearest value: a mean of 12.75
            // becomes 13.
            out[0] = static_cast<uint8_t>(static_cast<float>(r) * inverse + 0.5f);
            out[1] = static_cast<uint8_t>(static_cast<float>(g) * inverse + 0.5f);
            out[2] = static_cast<uint8_t>(static_cast<float>(b) * inverse + 0.5f);
        }
    }
    return scaled;
}
