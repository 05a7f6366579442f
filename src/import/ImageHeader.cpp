/*
 * Works out a picture's width and height from its leading bytes. Read tells the format by its
 * signature, having first checked that the fixed offsets it uses lie within the bytes, and leaves
 * JPEG and TIFF to walkers that compare each further step with the end of the data. A size counts
 * only once Found has accepted it. CheckFile gives Read the start of a file and lets the file pass
 * when no size comes back.
 */
#include "import/ImageHeader.h"

#include "interpreter/TextCatalog.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// Does no range check, so callers compare the offset with b.size() first. The cast matters where
// char is signed: 0xFF would otherwise widen to 0xFFFFFFFF and spoil the shifts.
std::uint32_t Byte(std::string_view b, std::size_t i)
{
    return static_cast<unsigned char>(b[i]);
}
std::uint32_t Be16(std::string_view b, std::size_t i)
{
    return Byte(b, i) << 8 | Byte(b, i + 1);
}
std::uint32_t Le16(std::string_view b, std::size_t i)
{
    return Byte(b, i + 1) << 8 | Byte(b, i);
}
std::uint32_t Be32(std::string_view b, std::size_t i)
{
    return Be16(b, i) << 16 | Be16(b, i + 2);
}
std::uint32_t Le32(std::string_view b, std::size_t i)
{
    return Le16(b, i + 2) << 16 | Le16(b, i);
}

// A zero or negative side fails and leaves size as it was.
bool Found(std::int64_t w, std::int64_t h, ImageHeader::Size& size)
{
    if (w <= 0 || h <= 0)
        return false;
    size = {w, h};
    return true;
}

bool Jpeg(std::string_view b, ImageHeader::Size& size)
{
    std::size_t i = 2;
    while (i + 4 <= b.size()) {
        if (Byte(b, i) != 0xFF)
            return false;
        const std::uint32_t marker = Byte(b, i + 1);
        if (marker == 0xFF) { // fill byte
            ++i;
            continue;
        }
        // These markers stand alone with no length field, so only their two bytes are skipped.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            i += 2;
            continue;
        }
        const std::uint32_t length = Be16(b, i + 2);
        // 0xC4, 0xC8 and 0xCC lie in the frame range but carry no picture size.
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (i + 9 > b.size())
                return false;
            return Found(Be16(b, i + 7), Be16(b, i + 5), size);
        }
        if (length < 2)
            return false;
        // The length counts its own two bytes but not the marker's: a segment at 2 with length 16
        // puts the next marker at 20.
        i += 2 + length;
    }
    return false;
}

bool Tiff(std::string_view b, ImageHeader::Size& size)
{
    const bool le = b[0] == 'I';
    const auto u16 = [&](std::size_t i) { return le ? Le16(b, i) : Be16(b, i); };
    const auto u32 = [&](std::size_t i) { return le ? Le32(b, i) : Be32(b, i); };
    const std::size_t ifd = u32(4);
    if (ifd + 2 > b.size())
        return false;
    const std::size_t count = u16(ifd);
    std::int64_t w = 0, h = 0;
    for (std::size_t e = 0; e < count; ++e) {
        // Entries are 12 bytes long and follow the 2-byte count: with the directory at 8, entry 1
        // starts at 22.
        const std::size_t at = ifd + 2 + e * 12;
        if (at + 12 > b.size())
            return false;
        const std::uint32_t tag = u16(at), type = u16(at + 2);
        // A 16-bit value sits in the first two bytes of the 4-byte field in either byte order.
        // Other types give 0, which Found refuses.
        const std::int64_t value = type == 3 ? u16(at + 8) : type == 4 ? u32(at + 8) : 0;
        if (tag == 256)
            w = value;
        else if (tag == 257)
            h = value;
    }
    return Found(w, h, size);
}

} // namespace

bool ImageHeader::Read(std::string_view b, Size& size)
{
    if (b.size() >= 24 && b.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8) && b.substr(12, 4) == "IHDR")
        return Found(Be32(b, 16), Be32(b, 20), size);
    if (b.size() >= 10 && (b.substr(0, 6) == "GIF87a" || b.substr(0, 6) == "GIF89a"))
        return Found(Le16(b, 6), Le16(b, 8), size);
    if (b.size() >= 26 && b.substr(0, 2) == "BM") {
        // A 12-byte info header stores 16-bit sides; other sizes are read as signed 32-bit ones.
        if (Le32(b, 14) == 12)
            return Found(Le16(b, 18), Le16(b, 20), size);
        // A negative height marks rows stored from the top.
        return Found(static_cast<std::int32_t>(Le32(b, 18)),
                     std::llabs(static_cast<std::int64_t>(static_cast<std::int32_t>(Le32(b, 22)))), size);
    }
    if (b.size() >= 4 && Byte(b, 0) == 0xFF && Byte(b, 1) == 0xD8)
        return Jpeg(b, size);
    // The explicit length 4 is needed because both signatures contain a NUL.
    if (b.size() >= 8 &&
        (b.substr(0, 4) == std::string_view("II*\0", 4) || b.substr(0, 4) == std::string_view("MM\0*", 4)))
        return Tiff(b, size);
    return false;
}

bool ImageHeader::CheckFile(const std::string& path, std::string& error)
{
    // Headers and the metadata before a JPEG frame fit in the first megabyte.
    constexpr std::size_t Window = 1 << 20;
    std::ifstream in(std::filesystem::path(reinterpret_cast<const char8_t*>(path.c_str())), std::ios::binary);
    std::string bytes(Window, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(Window));
    // A shorter file ends the read early; an unopened one leaves no bytes, so Read fails and the
    // file passes.
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    Size size;
    if (!Read(bytes, size))
        return true;
    if (size.width * size.height <= MaxPixels)
        return true;
    error = TextCatalog::Fill(
        TextCatalog::Translate(
            "The picture has %s x %s pixels (%s megapixels); at most %s megapixels can be imported."),
        {std::to_string(size.width), std::to_string(size.height), std::to_string(size.width * size.height / 1'000'000),
         std::to_string(MaxPixels / 1'000'000)});
    return false;
}
