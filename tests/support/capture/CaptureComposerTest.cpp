/*
 * Checks how CaptureComposer::Compose merges window images into one RGB frame. Solid builds a
 * one-colour window, Compose places the windows by screen position, and At reads a pixel back by
 * screen coordinates. The cases cover the enclosing box, stacking order, negative positions,
 * rejected windows and the size limit.
 */
#include "support/CaptureComposer.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using Rgb = std::array<uint8_t, 3>;
// Expected wherever the box is covered by no window.
constexpr Rgb Grey{0x80, 0x80, 0x80};

// padding is extra bytes per row: width 20 with padding 8 gives a stride of 88.
CaptureComposer::Window Solid(int32_t x, int32_t y, int32_t width, int32_t height, Rgb colour, int32_t padding = 0)
{
    CaptureComposer::Window w{x, y, width, height, width * 4 + padding, {}};
    w.pixels.assign(static_cast<size_t>(w.stride) * height, 0xee); // padding and the X byte must not show
    for (int32_t r = 0; r < height; ++r)
        for (int32_t c = 0; c < width; ++c) {
            uint8_t* p = &w.pixels[static_cast<size_t>(r * w.stride + c * 4)];
            // Window pixels are stored blue first, Rgb red first.
            p[0] = colour[2];
            p[1] = colour[1];
            p[2] = colour[0];
        }
    return w;
}

// The point must lie inside the frame, as nothing checks it. In a 50 wide frame at (100, 50),
// point (120, 59) gives index (9 * 50 + 20) * 3 = 1410.
Rgb At(const CaptureFrame& f, int32_t screenX, int32_t screenY)
{
    const size_t i = (static_cast<size_t>(screenY - f.y) * f.width + (screenX - f.x)) * 3;
    return {f.rgb[i], f.rgb[i + 1], f.rgb[i + 2]};
}

constexpr Rgb Red{200, 10, 20};
constexpr Rgb Blue{5, 30, 210};

TEST(CaptureComposerTest, WindowsSitInTheirBoxOnGrey)
{
    // The box runs from x 100 to 150 and y 50 to 80, hence 50 by 30.
    const CaptureFrame f = CaptureComposer::Compose({Solid(100, 50, 20, 10, Red, 8), Solid(140, 70, 10, 10, Blue)});
    EXPECT_EQ(f.x, 100);
    EXPECT_EQ(f.y, 50);
    EXPECT_EQ(f.width, 50);
    EXPECT_EQ(f.height, 30);
    ASSERT_EQ(f.rgb.size(), 50u * 30 * 3);
    struct Case {
        int32_t x, y;
        Rgb colour;
    };
    // Window corners paired with points just outside them, to catch off-by-one edges.
    const Case cases[] = {
        {100, 50, Red},  {119, 59, Red},  {120, 59, Grey}, {119, 60, Grey}, {130, 65, Grey},
        {140, 70, Blue}, {149, 79, Blue}, {139, 70, Grey}, {100, 79, Grey},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_EQ(At(f, c.x, c.y), c.colour);
    }
}

TEST(CaptureComposerTest, LaterWindowsCoverEarlierOnesAndNegativePositionsWork)
{
    const CaptureFrame f = CaptureComposer::Compose({Solid(-10, -5, 20, 20, Red), Solid(0, 0, 5, 5, Blue)});
    EXPECT_EQ(f.x, -10);
    EXPECT_EQ(f.y, -5);
    EXPECT_EQ(At(f, -10, -5), Red);
    EXPECT_EQ(At(f, 0, 0), Blue);
    EXPECT_EQ(At(f, 4, 4), Blue);
    EXPECT_EQ(At(f, 5, 4), Red);
    EXPECT_FALSE(f.IsEmpty());
}

TEST(CaptureComposerTest, BrokenWindowsAreLeftOutAndHugeBoxesCut)
{
    CaptureComposer::Window shortPixels = Solid(0, 0, 10, 10, Red);
    shortPixels.pixels.pop_back();
    CaptureComposer::Window narrowStride = Solid(0, 0, 10, 10, Red);
    // One byte less than the 40 that ten pixels need.
    narrowStride.stride = 39;
    EXPECT_TRUE(CaptureComposer::Compose({}).IsEmpty());
    EXPECT_TRUE(CaptureComposer::Compose({shortPixels, narrowStride, Solid(0, 0, 0, 4, Red)}).IsEmpty());

    // The box would be 9002 pixels each way; the cut keeps the top left, so Red survives.
    const CaptureFrame f = CaptureComposer::Compose({Solid(0, 0, 2, 2, Red), Solid(9000, 9000, 2, 2, Blue)});
    EXPECT_EQ(f.width, CaptureComposer::MaxWidth);
    EXPECT_EQ(f.height, CaptureComposer::MaxHeight);
    EXPECT_EQ(At(f, 1, 1), Red);
    EXPECT_FALSE(f.IsEmpty());
}

} // namespace
