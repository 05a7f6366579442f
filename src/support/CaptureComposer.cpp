/*
 * Merges window images into one RGB frame in two passes over the same list. The first pass finds
 * the bounding box, which fixes the frame's place and size; the second copies the pixels in list
 * order. Both passes skip the same windows by the same test, so a window that is copied was also
 * counted in the box.
 */
#include "support/CaptureComposer.h"

#include <algorithm>
#include <climits>

namespace {

// The last row needs only its pixels, not a full stride: 2 x 3 pixels with a stride of 12 need 12
// * 2 + 8 = 32 bytes.
bool Fits(const CaptureComposer::Window& w)
{
    return w.width > 0 && w.height > 0 && w.stride >= w.width * 4 &&
           w.pixels.size() >=
               static_cast<size_t>(w.stride) * static_cast<size_t>(w.height - 1) + static_cast<size_t>(w.width) * 4;
}

} // namespace

CaptureFrame CaptureComposer::Compose(const std::vector<Window>& windows)
{
    // 64 bits, because x + width may exceed the 32-bit range.
    int64_t left = INT64_MAX, top = INT64_MAX, right = INT64_MIN, bottom = INT64_MIN;
    for (const Window& w : windows)
        if (Fits(w)) {
            left = std::min<int64_t>(left, w.x);
            top = std::min<int64_t>(top, w.y);
            right = std::max<int64_t>(right, int64_t{w.x} + w.width);
            bottom = std::max<int64_t>(bottom, int64_t{w.y} + w.height);
        }
    CaptureFrame frame;
    // Still at its starting value: no window passed the test.
    if (left == INT64_MAX)
        return frame;
    frame.x = static_cast<int32_t>(left);
    frame.y = static_cast<int32_t>(top);
    frame.width = static_cast<int32_t>(std::min<int64_t>(right - left, MaxWidth));
    frame.height = static_cast<int32_t>(std::min<int64_t>(bottom - top, MaxHeight));
    frame.rgb.assign(static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height) * 3, Grey);
    for (const Window& w : windows) {
        if (!Fits(w))
            continue;
        // Offset within the frame. Windows at x -100 (width 300) and 150 (width 200) give left
        // -100, frame width 450 and offsets 0 and 250.
        const int64_t ox = int64_t{w.x} - left, oy = int64_t{w.y} - top;
        // Cut to the frame; a window starting beyond the size limit gives a count of zero or less,
        // and its loop does not run.
        const int64_t rows = std::min<int64_t>(w.height, frame.height - oy);
        const int64_t cols = std::min<int64_t>(w.width, frame.width - ox);
        for (int64_t r = 0; r < rows; ++r) {
            const uint8_t* src = w.pixels.data() + r * w.stride;
            uint8_t* dst = frame.rgb.data() + ((oy + r) * frame.width + ox) * 3;
            for (int64_t c = 0; c < cols; ++c) {
                // B, G, R, X becomes R, G, B; the fourth byte is dropped.
                dst[c * 3 + 0] = src[c * 4 + 2];
                dst[c * 3 + 1] = src[c * 4 + 1];
                dst[c * 3 + 2] = src[c * 4 + 0];
            }
        }
    }
    return frame;
}
