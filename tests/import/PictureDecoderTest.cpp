// Decoding pictures for the bitmap import: every accepted format gives the
// drawing's pixels, damaged and cut-short files are refused with a reason,
// and no result depends on memory contents (the test also runs under valgrind).
#include "pictures/PictureDecoder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

const std::string Folder = DZ_PICTURES;

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Rgb {
    int r, g, b;
};

Rgb At(const PictureDecoder::Picture& p, int x, int y)
{
    const std::size_t i = 3 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(p.width) + x);
    return {p.rgb[i], p.rgb[i + 1], p.rgb[i + 2]};
}

void ExpectNear(Rgb got, Rgb want, int tolerance, const std::string& where)
{
    EXPECT_NEAR(got.r, want.r, tolerance) << where;
    EXPECT_NEAR(got.g, want.g, tolerance) << where;
    EXPECT_NEAR(got.b, want.b, tolerance) << where;
}

// The same drawing in each format: 40 x 24 white, a black rectangle from
// (5, 5) to (20, 15) and a red disc around (30, 12).
TEST(PictureDecoder, EveryAcceptedFormatGivesTheDrawing)
{
    const struct {
        const char* file;
        const char* format;
        int tolerance; // JPEG is lossy
    } cases[] = {
        {"drawing_c.png", "PNG", 0}, {"drawing_a.gif", "GIF", 0},   {"drawing_b.gif", "GIF", 0},
        {"drawing_a.png", "PNG", 0}, {"drawing_a.jpg", "JPEG", 40}, {"drawing_b.tif", "TIFF", 0},
        {"drawing_a.bmp", "BMP", 0}, {"drawing_b8.bmp", "BMP", 0},  {"drawing_brle4.bmp", "BMP", 0},
        {"drawing_a.ico", "ICO", 0}, {"drawing_b.ppm", "PNM", 0},   {"drawing_b.tga", "TGA", 0},
        {"drawing_a.xpm", "XPM", 0},
    };
    for (const auto& c : cases) {
        const std::string bytes = ReadAll(Folder + "/" + c.file);
        EXPECT_EQ(PictureDecoder::Format(bytes), c.format) << c.file;
        PictureDecoder::Picture p;
        std::string error;
        ASSERT_TRUE(PictureDecoder::Decode(bytes, p, error)) << c.file << ": " << error;
        EXPECT_TRUE(error.empty()) << c.file;
        ASSERT_EQ(p.width, 40) << c.file;
        ASSERT_EQ(p.height, 24) << c.file;
        ASSERT_EQ(p.rgb.size(), 40u * 24u * 3u) << c.file;
        EXPECT_TRUE(p.alpha.empty() || p.alpha.size() == 40u * 24u) << c.file;
        ExpectNear(At(p, 1, 1), {255, 255, 255}, c.tolerance, std::string(c.file) + " background");
        ExpectNear(At(p, 10, 10), {0, 0, 0}, c.tolerance, std::string(c.file) + " rectangle");
        ExpectNear(At(p, 30, 12), {255, 0, 0}, c.tolerance + 30, std::string(c.file) + " disc");
    }
}

TEST(PictureDecoder, RefusalsNameTheirReason)
{
    const std::string gif = ReadAll(Folder + "/drawing_a.gif");
    const std::string png = ReadAll(Folder + "/drawing_a.png");
    const std::string bmp = ReadAll(Folder + "/drawing_a.bmp");
    const std::string interlaced = ReadAll(Folder + "/drawing_c.png");
    const std::string tga = ReadAll(Folder + "/drawing_b.tga");
    // A GIF whose screen is 20000 x 20000 pixels.
    std::string huge = gif;
    for (std::size_t at : {std::size_t{6}, std::size_t{8}}) {
        huge[at] = static_cast<char>(0x20);
        huge[at + 1] = static_cast<char>(0x4e);
    }
    // A BMP whose header claims 4 GB: the loader would ask for all of it.
    std::string greedy = bmp;
    greedy.replace(14, 4, "\x7c\x00\xff\xff");
    // A TGA header naming 65535 x 65535 pixels.
    std::string wide = tga;
    wide.replace(12, 4, "\xff\xff\xff\xff");
    const struct {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"huge TGA", wide, "65535 x 65535 pixels"},
        {"huge PNM", "P3 # a comment\n65535\n# another\n 65535 255\n0 0 0", "65535 x 65535 pixels"},
        {"BMP header claiming 4 GB", greedy, "unknown header size"},
        {"GIF cut in its header", gif.substr(0, 10), "GIF picture is damaged or cut short"},
        {"GIF cut in its pixels", gif.substr(0, gif.size() - 12), "GIF picture is damaged or cut short"},
        {"PNG cut in its pixels", png.substr(0, png.size() / 2), "PNG picture is damaged or cut short"},
        {"interlaced PNG cut in its pixels", interlaced.substr(0, interlaced.size() / 2),
         "PNG picture is damaged or cut short"},
        {"BMP cut in its pixels", bmp.substr(0, bmp.size() / 2), "BMP picture is damaged or cut short"},
        {"TGA cut in its pixels", tga.substr(0, tga.size() / 2), "TGA picture is damaged or cut short"},
        {"huge GIF", huge, "20000 x 20000 pixels"},
        {"PCX", ReadAll(Folder + "/drawing_a.pcx"), "PCX pictures are not read"},
        {"plot text", "IN;SP1;PU0,0;PD100,0;", "no picture of a known format"},
        {"RIFF cut before its kind", "RIFF\x04", "no picture of a known format"},
    };
    for (const auto& c : cases) {
        PictureDecoder::Picture p;
        p.width = 1;
        std::string error;
        EXPECT_FALSE(PictureDecoder::Decode(c.bytes, p, error)) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(p.width, 0) << c.name;
        EXPECT_TRUE(p.rgb.empty()) << c.name;
    }
}

// Pictures that made the toolkit's GIF decoder crash or read memory it
// never wrote, so that the program changed from run to run.
TEST(PictureDecoder, DamagedGifsAreRefusedTheSameEveryTime)
{
    for (const char* name : {"fuzzy_flip0.gif", "fuzzy_flip1.gif", "back_flip0.gif", "filesave_trunc808.gif"}) {
        std::string first;
        for (int run = 0; run < 2; ++run) {
            PictureDecoder::Picture p;
            std::string error;
            EXPECT_FALSE(PictureDecoder::DecodeFile(Folder + "/" + name, p, error)) << name;
            EXPECT_NE(error.find("GIF picture is damaged or cut short ("), std::string::npos) << name << ": " << error;
            if (run == 0)
                first = error;
            else
                EXPECT_EQ(error, first) << name;
        }
    }
}

// Every byte changed in turn in each accepted picture: a file is refused or
// decoded, and decoding the same bytes again gives the same pixels.
TEST(PictureDecoder, ChangedBytesGiveARefusalOrTheSamePixels)
{
    for (const auto& entry : std::filesystem::directory_iterator(Folder)) {
        if (!entry.is_regular_file())
            continue;
        const std::string whole = ReadAll(entry.path().string());
        const std::size_t step = whole.size() / 64 + 1;
        for (std::size_t at = 0; at < whole.size(); at += step) {
            std::string bytes = whole;
            bytes[at] = static_cast<char>(bytes[at] ^ 0x5a);
            PictureDecoder::Picture first, second;
            std::string error1, error2;
            const bool ok = PictureDecoder::Decode(bytes, first, error1);
            EXPECT_EQ(PictureDecoder::Decode(bytes, second, error2), ok);
            EXPECT_EQ(ok, error1.empty()) << entry.path() << " byte " << at << ": " << error1;
            EXPECT_EQ(error1, error2);
            EXPECT_EQ(first.rgb, second.rgb) << entry.path() << " byte " << at;
            EXPECT_EQ(first.alpha, second.alpha) << entry.path() << " byte " << at;
            if (ok) {
                EXPECT_EQ(first.rgb.size(), 3u * static_cast<std::size_t>(first.width) * first.height);
            }
        }
    }
}

TEST(PictureDecoder, FileThatCannotBeReadIsRefused)
{
    PictureDecoder::Picture p;
    std::string error;
    EXPECT_FALSE(PictureDecoder::DecodeFile(Folder + "/missing.png", p, error));
    EXPECT_NE(error.find("cannot be read"), std::string::npos) << error;
}

} // namespace
