// Picture sizes from file headers and the megapixel cap.
#include "import/ImageHeader.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// Most significant byte first: Be(480, 2) gives 01 E0. Only the lowest bytes are kept, so a value
// too large for the count is cut.
std::string Be(std::uint32_t v, int bytes)
{
    std::string s;
    for (int i = bytes - 1; i >= 0; --i)
        s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return s;
}

// Least significant byte first: Le(480, 2) gives E0 01.
std::string Le(std::uint32_t v, int bytes)
{
    std::string s;
    for (int i = 0; i < bytes; ++i)
        s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return s;
}

// 13 is the length of the IHDR data: two sizes of 4 bytes and 5 more. The checksum is left out, so
// Read has to manage without it. The height ends at byte 24, which is why the cut at 20 in the
// table loses it.
std::string Png(std::uint32_t w, std::uint32_t h)
{
    return std::string("\x89PNG\r\n\x1a\n", 8) + Be(13, 4) + "IHDR" + Be(w, 4) + Be(h, 4) + std::string(5, '\0');
}

// A header size of 12 marks the old core header with 16-bit sizes; other sizes get 32-bit fields.
// The 14 bytes in front are the file header.
std::string Bmp(std::uint32_t dib, std::uint32_t w, std::uint32_t h)
{
    std::string s = "BM" + std::string(12, '\0') + Le(dib, 4);
    return dib == 12 ? s + Le(w, 2) + Le(h, 2) + std::string(4, '\0') : s + Le(w, 4) + Le(h, 4) + std::string(8, '\0');
}

// Segment lengths count their own two bytes: 16 covers 14 filler bytes, and 17 covers the
// precision byte, both sizes and 10 more. Height comes before width.
std::string Jpeg(int frameMarker)
{
    // SOI, an APP0 segment of 16 bytes, then the frame: height 480, width 640.
    return std::string("\xFF\xD8\xFF\xE0", 4) + Be(16, 2) + std::string(14, 'j') + "\xFF" +
           static_cast<char>(frameMarker) + Be(17, 2) + "\x08" + Be(480, 2) + Be(640, 2) + std::string(10, '\0');
}

// The directory starts at offset 8 and has two entries, tag 256 for the width and 257 for the
// height. A length of 4 is given for the signature because it contains a zero byte.
std::string Tiff(bool little, int type)
{
    const auto u16 = [&](std::uint32_t v) { return little ? Le(v, 2) : Be(v, 2); };
    const auto u32 = [&](std::uint32_t v) { return little ? Le(v, 4) : Be(v, 4); };
    // The value field is always four bytes. A short (type 3) fills the first two and is padded
    // behind, in either byte order.
    const auto value = [&](std::uint32_t v) { return type == 3 ? u16(v) + u16(0) : u32(v); };
    return std::string(little ? "II*\0" : "MM\0*", 4) + u32(8) + u16(2) + u16(256) + u16(type) + u32(1) + value(1200) +
           u16(257) + u16(type) + u32(1) + value(900) + u32(0);
}

TEST(ImageHeaderRead, KnownFormats)
{
    // A negative BMP height means rows stored from the top, so -480 has to be read as 480. Marker
    // 0xC4 lies among the frame markers but defines Huffman tables, so it gives no size.
    struct Row {
        const char* name;
        std::string bytes;
        bool ok;
        std::int64_t w, h;
    } rows[] = {
        {"png", Png(300, 200), true, 300, 200},
        {"png_cut", Png(300, 200).substr(0, 20), false, 0, 0},
        {"gif", "GIF89a" + Le(33, 2) + Le(44, 2), true, 33, 44},
        {"bmp", Bmp(40, 640, 480), true, 640, 480},
        {"bmp_top_down", Bmp(40, 640, static_cast<std::uint32_t>(-480)), true, 640, 480},
        {"bmp_core", Bmp(12, 64, 32), true, 64, 32},
        {"jpeg_baseline", Jpeg(0xC0), true, 640, 480},
        {"jpeg_progressive", Jpeg(0xC2), true, 640, 480},
        {"jpeg_no_frame", Jpeg(0xC4).substr(0, 24), false, 0, 0},
        {"tiff_le_short", Tiff(true, 3), true, 1200, 900},
        {"tiff_be_long", Tiff(false, 4), true, 1200, 900},
        {"tiff_cut", Tiff(false, 4).substr(0, 20), false, 0, 0},
        {"zero_width", Png(0, 200), false, 0, 0},
        {"text", "not a picture at all, just words", false, 0, 0},
    };
    for (const Row& r : rows) {
        ImageHeader::Size size;
        EXPECT_EQ(ImageHeader::Read(r.bytes, size), r.ok) << r.name;
        if (r.ok) {
            EXPECT_EQ(size.width, r.w) << r.name;
            EXPECT_EQ(size.height, r.h) << r.name;
        }
    }
}

TEST(ImageHeaderRead, RefusesAbove100MegapixelsNamingTheSize)
{
    TempFolder folder;
    ASSERT_TRUE(folder.Create("image-header-"));
    // Each call overwrites the same file, and the temporary stream closes it before CheckFile
    // opens it.
    const auto check = [&](const std::string& bytes, std::string& error) {
        const std::string path = folder.Path() + "/bild ä.png";
        std::ofstream(path, std::ios::binary) << bytes;
        return ImageHeader::CheckFile(path, error);
    };
    std::string error;
    // 10000 x 10000 is exactly 100 megapixels and still passes; the limit itself is allowed.
    EXPECT_TRUE(check(Png(10000, 10000), error)) << error;
    EXPECT_FALSE(check(Png(20000, 10000), error));
    EXPECT_NE(error.find("20000 x 10000"), std::string::npos) << error;
    EXPECT_NE(error.find("200 megapixels"), std::string::npos) << error;
    error.clear();
    // Bytes of an unknown format pass without a message: the cap refuses only a size that could be
    // read.
    EXPECT_TRUE(check("unknown bytes", error));
    EXPECT_TRUE(error.empty());
}

} // namespace
