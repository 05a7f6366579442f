// The picture decoders on arbitrary bytes: a picture they return is whole
// (every pixel, and alpha for all or none), a refusal says why, and the same
// bytes always give the same result.
#include "QuietLog.h"
#include "pictures/PictureDecoder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SilenceLog();
    return 0;
}

// Large enough for every seed; a header naming more is refused before the
// pixels are allocated, which keeps each run short.
constexpr std::int64_t MaxPixels = 1 << 20;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    PictureDecoder::Picture first, second;
    std::string error1, error2;
    const bool ok = PictureDecoder::Decode(bytes, first, error1, MaxPixels);
    if (ok != error1.empty())
        std::abort();
    if (ok) {
        const std::size_t pixels = static_cast<std::size_t>(first.width) * static_cast<std::size_t>(first.height);
        if (first.width <= 0 || first.height <= 0 || first.rgb.size() != 3 * pixels ||
            (!first.alpha.empty() && first.alpha.size() != pixels))
            std::abort();
    }
    if (PictureDecoder::Decode(bytes, second, error2, MaxPixels) != ok || error1 != error2 || first.rgb != second.rgb ||
        first.alpha != second.alpha)
        std::abort();
    return 0;
}
