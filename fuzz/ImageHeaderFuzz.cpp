// The picture header readers on arbitrary bytes: a size they report is
// always positive, and reading never leaves the given bytes.
#include "QuietLog.h"
#include "import/ImageHeader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SilenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ImageHeader::Size s;
    if (ImageHeader::Read(std::string_view(reinterpret_cast<const char*>(data), size), s) &&
        (s.width <= 0 || s.height <= 0))
        std::abort();
    return 0;
}
