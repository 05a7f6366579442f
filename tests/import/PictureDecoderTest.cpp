// Decoding pictures for the bitmap import: every accepted format gives the
// drawing's pixels, damaged and cut-short files are refused with a reason,
// and no result depends on memory contents (the test also runs under valgrind).
#include "pictures/PictureDecoder.h"

#include "ResidentMemory.h"

#include <gtest/gtest.h>

#include <cstdio>
// After cstdio, which it needs.
#include <jpeglib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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
// (5, 5) to (20, 15) and a red disc around (30, 12). Of the animated GIF the
// first frame is the drawing; its second, all black, is not shown.
TEST(PictureDecoder, EveryAcceptedFormatGivesTheDrawing)
{
    const struct {
        const char* file;
        const char* format;
        int tolerance; // JPEG is lossy
    } cases[] = {
        {"drawing_c.png", "PNG", 0},      {"drawing_a.gif", "GIF", 0},          {"drawing_b.gif", "GIF", 0},
        {"drawing_a.png", "PNG", 0},      {"drawing_a.jpg", "JPEG", 40},        {"drawing_b.tif", "TIFF", 0},
        {"drawing_a.bmp", "BMP", 0},      {"drawing_b8.bmp", "BMP", 0},         {"drawing_brle4.bmp", "BMP", 0},
        {"drawing_a.ico", "ICO", 0},      {"drawing_b.ppm", "PNM", 0},          {"drawing_b.tga", "TGA", 0},
        {"drawing_a.xpm", "XPM", 0},      {"drawing_interlaced.gif", "GIF", 0}, {"drawing_animated.gif", "GIF", 0},
        {"drawing_cmyk.jpg", "JPEG", 40},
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

// A file cut anywhere in its pixels is refused, whatever its format: no
// decoder fills what is missing. (Its last tenth may hold only text after
// the pixels, which a decoder need not read.)
TEST(PictureDecoder, EveryPictureCutShortIsRefused)
{
    for (const auto& entry : std::filesystem::directory_iterator(Folder)) {
        PictureDecoder::Picture whole;
        std::string error;
        if (!entry.is_regular_file() || !PictureDecoder::DecodeFile(entry.path().string(), whole, error))
            continue;
        const std::string bytes = ReadAll(entry.path().string());
        for (int tenth = 1; tenth < 9; ++tenth) {
            const std::size_t cut = bytes.size() * static_cast<std::size_t>(tenth) / 10;
            PictureDecoder::Picture p;
            EXPECT_FALSE(PictureDecoder::Decode(bytes.substr(0, cut), p, error))
                << entry.path().filename() << " cut to " << cut << " of " << bytes.size() << " bytes";
        }
    }
}

// Files whose headers name sizes that would take the controller's memory:
// each is refused before the library allocates (the bench measures the peak).
TEST(PictureDecoder, OversizedPicturesAreRefusedWithTheirReason)
{
    const char* const tooLarge = "MB to decode, more than the import takes (at most 100 megapixels and 1600 MB)";
    const struct {
        const char* file;
        std::string reason;
    } cases[] = {
        {"bmp_rle8_header_23000x23000.bmp", std::string("23000 x 23000 pixels and would take 6054 ") + tooLarge},
        {"gif_8_hidden_frames_100M.gif", "a frame of 10000 x 10000 pixels lies outside the picture of 64 x 64"},
        {"gif_frame_2G.gif", std::string("65535 x 32767 pixels and would take 18431 ") + tooLarge},
        {"gif_frame_over_screen_300M.gif", std::string("20000 x 15000 pixels and would take 2575 ") + tooLarge},
        {"jpeg_header_20000x15000.jpg", std::string("20000 x 15000 pixels and would take 2289 ") + tooLarge},
        // A progressive picture keeps its coefficients besides the pixels.
        {"jpeg_prog_header_20000x15000.jpg", std::string("20000 x 15000 pixels and would take 2861 ") + tooLarge},
        {"tiff_500M.tif", std::string("25000 x 20000 pixels and would take 6199 ") + tooLarge},
        {"tiff_odd_spp_huge.tif",
         "the TIFF picture stores 65535 samples of 8 bits a pixel, more than the import takes (at most 16 bytes a "
         "pixel)"},
        // A colour table as large as the pixels, cut after its first thousand colours.
        {"xpm_palette_10000x10000.xpm",
         "(line 3: the file has 15005 bytes after the picture values, too few for the 10000 x 10000 pixels and "
         "4473924 colours they name (at least 449233164))"},
    };
    for (const auto& c : cases) {
        PictureDecoder::Picture p;
        std::string error;
        EXPECT_FALSE(PictureDecoder::DecodeFile(Folder + "/oversized/" + c.file, p, error)) << c.file;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.file << ": " << error;
        EXPECT_TRUE(p.rgb.empty()) << c.file;
    }
}

// An XPM is read only as far as its header says, and each row is checked
// before it takes memory: what follows the picture, or a header that names
// far more than the file holds, costs nothing. A colour table is bounded by
// the pixels, the keys and the bytes before it is read.
TEST(PictureDecoder, AnXpmTakesMemoryOnlyForThePictureItHolds)
{
    const std::string head = "/* XPM */\nstatic char *x[] = {\n";
    std::string emptyStrings, emptyRows, palette;
    for (int i = 0; i < 1'000'000; ++i)
        emptyStrings += "\"\"";
    for (int i = 0; i < 1000; ++i)
        emptyRows += "\"\",\n";
    // 400,000 colours of 15 bytes with keys of four letters, and no rows.
    constexpr int PaletteColours = 400'000;
    for (int i = 0; i < PaletteColours; ++i) {
        std::string key = "aaaa";
        for (int n = i, c = 3; c >= 0; n /= 26, --c)
            key[static_cast<std::size_t>(c)] = static_cast<char>('a' + n % 26);
        palette += "\"" + key + " c #000\",\n";
    }
    const struct {
        const char* name;
        std::string bytes;
        const char* refusal; // nullptr: decoded
    } cases[] = {
        {"one pixel, then a million empty strings",
         head + "\"1 1 1 1\",\n\". c #000000\",\n\".\",\n" + emptyStrings + "\n};\n", nullptr},
        {"100 megapixels named, the rows empty", head + "\"100000 1000 1 1\",\n\". c #000000\",\n" + emptyRows + "};\n",
         "(line 3: the file has 4020 bytes after the picture values, too few for the 100000 x 1000 pixels and 1 "
         "colours they name (at least 100002008))"},
        {"a colour table as large as the pixels, the rows missing",
         head + "\"10000 10000 " + std::to_string(PaletteColours) + " 4\",\n" + palette + "};\n",
         "too few for the 10000 x 10000 pixels and 400000 colours they name"},
        {"more colours than keys of one letter name", head + "\"100 100 300 1\",\n\"a c red\"};\n",
         "(line 3: more colours than keys of 1 characters can name)"},
        {"a palette of unused colours", head + "\"1 1 3 1\",\n\". c #000000\",\n\"a c red\",\n\"b c blue\",\n\".\"};\n",
         nullptr},
        {"more colours than pixels and than a palette", head + "\"1 1 70000 3\",\n\"... c #000000\"};\n",
         "(line 3: more colours than pixels)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PictureDecoder::Picture p;
        std::string error;
        // The peak resident size, started anew (where the system lets it be).
        ResidentMemory::ResetPeak();
        const long long before = ResidentMemory::StatusBytes("VmRSS");
        const bool measured = ResidentMemory::StatusBytes("VmHWM") <= before + (1 << 20);
        const bool decoded = PictureDecoder::Decode(c.bytes, p, error);
        if (measured) {
            EXPECT_LT(ResidentMemory::StatusBytes("VmHWM") - before, 16 << 20) << "bytes taken";
        }
        if (c.refusal == nullptr) {
            ASSERT_TRUE(decoded) << error;
            EXPECT_EQ(p.width, 1);
            EXPECT_EQ(p.rgb, (std::vector<unsigned char>{0, 0, 0}));
        } else {
            EXPECT_FALSE(decoded);
            EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
        }
    }
}

// Damaged files that a lenient reader would fill with pixels not in them.
TEST(PictureDecoder, DamagedPicturesAreRefusedNamingWhere)
{
    const std::string head = "/* XPM */\nstatic char *t[] = {\n\"4 2 2 1\",\n\"a c #FFFFFF\",\n";
    const struct {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"xpm_unknown_key.xpm", ReadAll(Folder + "/xpm_unknown_key.xpm"),
         "XPM picture is damaged or cut short (line 7: the pixel key \"~\" names no colour)"},
        {"xpm_bad_colour.xpm", ReadAll(Folder + "/xpm_bad_colour.xpm"),
         "XPM picture is damaged or cut short (line 5: the colour \"bl|ck\" cannot be read)"},
        // A form feed inside the colour: its words are shown as read.
        {"xpm_bad_hex.xpm", ReadAll(Folder + "/xpm_bad_hex.xpm"),
         "XPM picture is damaged or cut short (line 5: the colour \"#F 0000\" cannot be read)"},
        {"XPM colour name unknown to X", head + "\"b c webgrey\",\n\"aaaa\",\n\"abba\"};\n",
         "(line 5: the colour \"webgrey\" cannot be read)"},
        {"XPM number with a blank", head + "\"b c #FF00 00\",\n\"aaaa\",\n\"abba\"};\n",
         "(line 5: the colour \"#FF00 00\" cannot be read)"},
        {"XPM row too short", head + "\"b c black\",\n\"aaaa\",\n\"abb\"};\n", "(line 7: a row of 3 pixels, not 4)"},
        {"XPM rows missing", head + "\"b c black\",\n\"aaaa\"};\n", "the picture data ends early"},
        {"XPM key twice", head + "\"a c black\",\n\"aaaa\",\n\"aaaa\"};\n",
         "(line 5: the key \"a\" names a second colour)"},
        // A real palette picture cut inside its colour map: libtiff would
        // read the missing colours as black and give every pixel grey.
        {"horse_cut_palette.tif", ReadAll(Folder + "/horse_cut_palette.tif"),
         "TIFF picture is damaged or cut short (the data of tag 320 lies beyond the end of the file)"},
        // 396 of 6,213 bytes: libjpeg would give the rest of the rows in flat grey.
        {"horse_cut396.jpg", ReadAll(Folder + "/horse_cut396.jpg"),
         "JPEG picture is damaged or cut short (Premature end of JPEG file)"},
    };
    for (const auto& c : cases) {
        PictureDecoder::Picture p;
        std::string error;
        EXPECT_FALSE(PictureDecoder::Decode(c.bytes, p, error)) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
        EXPECT_TRUE(p.rgb.empty()) << c.name;
    }
}

// A colour for each pixel, the keys two of all printable letters: each
// pixel has its own colour, whichever key it has.
TEST(PictureDecoder, AnXpmWithAColourForEachPixelGivesEachPixelItsColour)
{
    std::string letters;
    for (char c = '!'; c <= '~'; ++c)
        if (c != '"' && c != '\\')
            letters += c;
    const int n = static_cast<int>(letters.size());
    const auto hex = [](int v) {
        const char digits[] = "0123456789abcdef";
        return std::string{digits[v / 16], digits[v % 16]};
    };
    std::string xpm = "/* XPM */\nstatic char *t[] = {\n\"" + std::to_string(n) + " " + std::to_string(n) + " " +
                      std::to_string(n * n) + " 2\",\n";
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            xpm +=
                std::string("\"") + letters[y] + letters[x] + " c #" + hex(x) + hex(y) + hex((x + y) % 256) + "\",\n";
    for (int y = 0; y < n; ++y) {
        xpm += '"';
        // Each row lists its keys backwards.
        for (int x = n - 1; x >= 0; --x)
            xpm += std::string{letters[y], letters[x]};
        xpm += "\",\n";
    }
    xpm += "};\n";
    PictureDecoder::Picture p;
    std::string error;
    ASSERT_TRUE(PictureDecoder::Decode(xpm, p, error)) << error;
    ASSERT_EQ(p.width, n);
    ASSERT_EQ(p.height, n);
    EXPECT_TRUE(p.alpha.empty());
    int wrong = 0;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const Rgb got = At(p, n - 1 - x, y);
            wrong += got.r != x || got.g != y || got.b != (x + y) % 256;
        }
    EXPECT_EQ(wrong, 0);
}

// XPM is an X11 format: its colour names are X11's, not the web's.
TEST(PictureDecoder, XpmColoursAreReadAsX11ReadsThem)
{
    const std::string xpm = "/* XPM */\nstatic char *t[] = {\n\"8 1 8 1\",\n"
                            "\"a c green\",\n\"b c gray\",\n\"c c maroon\",\n\"d c Purple\",\n"
                            "\"e c light sea green\",\n\"f c #F00\",\n\"g c #00FF00\",\n\"h c #00000000ffff\",\n"
                            "\"abcdefgh\"};\n";
    PictureDecoder::Picture p;
    std::string error;
    ASSERT_TRUE(PictureDecoder::Decode(xpm, p, error)) << error;
    const Rgb want[] = {{0, 255, 0},    {190, 190, 190}, {176, 48, 96}, {160, 32, 240},
                        {32, 178, 170}, {240, 0, 0},     {0, 255, 0},   {0, 0, 255}};
    for (int x = 0; x < 8; ++x)
        ExpectNear(At(p, x, 0), want[x], 0, "colour " + std::to_string(x));
}

// The resolution the file states, from each kind of field that states one.
TEST(PictureDecoder, TheFileResolutionComesWithThePixels)
{
    const struct {
        const char* file;
        int dpi;
    } cases[] = {
        {"resolution_300dpi.png", 300},  // pixels a metre
        {"resolution_300dpi.bmp", 300},  // pixels a metre
        {"resolution_300dpi.tif", 300},  // an inch
        {"resolution_118dpcm.jpg", 300}, // a centimetre
        // Stated only in Exif, without a JFIF header.
        {"resolution_300dpi_exif.jpg", 300},  // an inch, little-endian
        {"resolution_118dpcm_exif.jpg", 300}, // a centimetre, big-endian
        {"drawing_a.png", 0},
        {"drawing_a.jpg", 0}, // a JFIF density that states the aspect only
    };
    for (const auto& c : cases) {
        PictureDecoder::Picture p;
        std::string error;
        ASSERT_TRUE(PictureDecoder::DecodeFile(Folder + "/" + c.file, p, error)) << c.file << ": " << error;
        EXPECT_EQ(p.dpiX, c.dpi) << c.file;
        EXPECT_EQ(p.dpiY, c.dpi) << c.file;
    }
}

// A transparent pixel is background whatever colour it hides: over white it
// is white, and a half transparent one half as dark.
TEST(PictureDecoder, TransparencyOverWhiteIsBackground)
{
    for (const char* kind : {"gif", "xpm"}) {
        PictureDecoder::Picture transparent, white;
        std::string error;
        ASSERT_TRUE(PictureDecoder::DecodeFile(Folder + "/transparent_a." + kind, transparent, error)) << error;
        ASSERT_TRUE(PictureDecoder::DecodeFile(Folder + "/transparent_a_white." + kind, white, error)) << error;
        ASSERT_FALSE(transparent.alpha.empty()) << kind;
        EXPECT_EQ(transparent.alpha[0], 0) << kind;
        PictureDecoder::CompositeOverWhite(transparent);
        EXPECT_TRUE(transparent.alpha.empty()) << kind;
        EXPECT_EQ(transparent.rgb, white.rgb) << kind;
    }
    PictureDecoder::Picture half;
    half.width = 1;
    half.height = 1;
    half.rgb = {0, 0, 255};
    half.alpha = {128};
    PictureDecoder::CompositeOverWhite(half);
    EXPECT_EQ(half.rgb, (std::vector<unsigned char>{127, 127, 255}));
}

// A valid progressive JPEG of `components` colour channels that refines
// every coefficient of every channel bit by bit in a scan of its own.
std::string JpegOfManyScans(int components)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = 16;
    info.image_height = 16;
    info.input_components = components;
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    std::vector<jpeg_scan_info> scans;
    const auto add = [&](int component, int first, int last, int high, int low) {
        jpeg_scan_info scan{};
        scan.comps_in_scan = component < 0 ? components : 1;
        for (int c = 0; c < scan.comps_in_scan; ++c)
            scan.component_index[c] = component < 0 ? c : component;
        scan.Ss = first;
        scan.Se = last;
        scan.Ah = high;
        scan.Al = low;
        scans.push_back(scan);
    };
    for (int low = 10; low >= 0; --low)
        add(-1, 0, 0, low == 10 ? 0 : low + 1, low);
    for (int c = 0; c < components; ++c)
        for (int k = 1; k < 64; ++k)
            for (int low = 10; low >= 0; --low)
                add(c, k, k, low == 10 ? 0 : low + 1, low);
    info.scan_info = scans.data();
    info.num_scans = static_cast<int>(scans.size());
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(16 * static_cast<std::size_t>(components), 128);
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string bytes(reinterpret_cast<const char*>(out), size);
    std::free(out);
    return bytes;
}

// Each scan passes over all of a progressive picture's coefficients: a file
// of thousands of them would hold the window for minutes.
TEST(PictureDecoder, AJpegOfTooManyScansIsRefused)
{
    PictureDecoder::Picture p;
    std::string error;
    EXPECT_TRUE(PictureDecoder::Decode(JpegOfManyScans(1), p, error)) << "704 scans: " << error;
    EXPECT_FALSE(PictureDecoder::Decode(JpegOfManyScans(3), p, error)) << "2090 scans";
    EXPECT_NE(error.find("JPEG picture is damaged or cut short (more than 1000 scans)"), std::string::npos) << error;
}

TEST(PictureDecoder, FileThatCannotBeReadIsRefused)
{
    PictureDecoder::Picture p;
    std::string error;
    EXPECT_FALSE(PictureDecoder::DecodeFile(Folder + "/missing.png", p, error));
    EXPECT_NE(error.find("cannot be read"), std::string::npos) << error;
}

} // namespace
