#include "pictures/PictureDecoder.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gif_lib.h>
#include <png.h>

#include <jpeglib.h>
// After jpeglib.h, which it needs.
#include <jerror.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <csetjmp>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <unordered_map>

namespace {

bool StartsWith(std::string_view bytes, std::string_view magic)
{
    return bytes.substr(0, magic.size()) == magic;
}

unsigned Byte(std::string_view bytes, std::size_t i)
{
    return static_cast<unsigned char>(bytes[i]);
}

// TGA has no signature: a plausible header is taken as one.
bool LooksLikeTga(std::string_view b)
{
    if (b.size() < 18)
        return false;
    const unsigned mapType = Byte(b, 1), type = Byte(b, 2), depth = Byte(b, 16);
    const unsigned width = Byte(b, 12) | Byte(b, 13) << 8, height = Byte(b, 14) | Byte(b, 15) << 8;
    const bool mapped = type == 1 || type == 9;
    const bool knownType = mapped || type == 2 || type == 3 || type == 10 || type == 11;
    return mapType <= 1 && knownType && (mapType == 1) == mapped && width > 0 && height > 0 &&
           (depth == 8 || depth == 15 || depth == 16 || depth == 24 || depth == 32);
}

std::string Error(const std::string& format, const char* reason)
{
    return "the " + format + " picture is damaged or cut short (" + reason + ")";
}

// What the result and the toolkit's copy of it take a pixel.
constexpr std::int64_t OutputBytesPerPixel = 8;
// What gdk-pixbuf's loaders keep a pixel.
constexpr std::int64_t PixbufBytesPerPixel = 4;

// Checked before anything is allocated for the pixels: libraryBytesPerPixel
// is what the decoding library keeps besides the result.
bool TooLarge(std::int64_t width, std::int64_t height, std::int64_t maxPixels, std::string& error,
              std::int64_t libraryBytesPerPixel = PixbufBytesPerPixel)
{
    const std::int64_t perPixel = OutputBytesPerPixel + libraryBytesPerPixel;
    if (width >= 0 && height >= 0 &&
        (width == 0 || (height <= maxPixels / width && width * height <= PictureDecoder::MaxDecodeBytes / perPixel)))
        return false;
    // Headers may name sizes beyond any integer product: the figure is capped.
    const double megabytes = std::min(static_cast<double>(width) * static_cast<double>(height) *
                                          static_cast<double>(perPixel) / static_cast<double>(1 << 20),
                                      1e15);
    error = "the picture has " + std::to_string(width) + " x " + std::to_string(height) + " pixels and would take " +
            std::to_string(static_cast<std::int64_t>(megabytes + 0.5)) +
            " MB to decode, more than the import takes (at most " + std::to_string(maxPixels / 1'000'000) +
            " megapixels and " + std::to_string(PictureDecoder::MaxDecodeBytes >> 20) + " MB)";
    return true;
}

// giflib has no text for some of its codes.
std::string GifReason(int code)
{
    const char* text = GifErrorString(code);
    return text != nullptr ? text : "giflib error " + std::to_string(code);
}

struct GifInput {
    std::string_view bytes;
};

int ReadGif(GifFileType* gif, GifByteType* to, int wanted)
{
    auto* in = static_cast<GifInput*>(gif->UserData);
    const std::size_t n = std::min(in->bytes.size(), static_cast<std::size_t>(std::max(wanted, 0)));
    std::memcpy(to, in->bytes.data(), n);
    in->bytes.remove_prefix(n);
    return static_cast<int>(n);
}

struct GifClose {
    void operator()(GifFileType* gif) const
    {
        int ignored = 0;
        DGifCloseFile(gif, &ignored);
    }
};

bool GifFailed(GifFileType* gif, std::string& error)
{
    error = Error("GIF", GifReason(gif->Error).c_str());
    return false;
}

// The compressed data of a frame that is not shown, passed over undecoded.
bool SkipGifRaster(GifFileType* gif, std::string& error)
{
    int codeSize = 0;
    GifByteType* block = nullptr;
    if (DGifGetCode(gif, &codeSize, &block) != GIF_OK)
        return GifFailed(gif, error);
    while (block != nullptr)
        if (DGifGetCodeNext(gif, &block) != GIF_OK)
            return GifFailed(gif, error);
    return true;
}

bool ReadGifRaster(GifFileType* gif, std::vector<GifByteType>& raster, std::string& error)
{
    const GifImageDesc& desc = gif->Image;
    const auto width = static_cast<std::size_t>(desc.Width);
    raster.assign(width * static_cast<std::size_t>(desc.Height), 0);
    // Interlaced rows come in four passes.
    const int starts[] = {0, 4, 2, 1}, steps[] = {8, 8, 4, 2};
    const int passes = desc.Interlace ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass)
        for (int y = desc.Interlace ? starts[pass] : 0; y < desc.Height; y += desc.Interlace ? steps[pass] : 1)
            if (DGifGetLine(gif, raster.data() + static_cast<std::size_t>(y) * width, desc.Width) != GIF_OK)
                return GifFailed(gif, error);
    return true;
}

// Record by record, so that every frame's size is checked before its raster
// is read; only the first frame is decoded, the others are passed over.
bool DecodeGif(std::string_view bytes, PictureDecoder::Picture& picture, std::int64_t maxPixels, std::string& error)
{
    GifInput input{bytes};
    int code = 0;
    std::unique_ptr<GifFileType, GifClose> gif(DGifOpen(&input, ReadGif, &code));
    if (!gif) {
        error = Error("GIF", GifReason(code).c_str());
        return false;
    }
    constexpr std::int64_t RasterBytesPerPixel = 1;
    if (TooLarge(gif->SWidth, gif->SHeight, maxPixels, error, RasterBytesPerPixel))
        return false;
    GraphicsControlBlock control{};
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    std::vector<GifByteType> raster;
    int width = 0, height = 0;
    std::vector<GifColorType> colours;
    bool first = true;
    for (GifRecordType type = UNDEFINED_RECORD_TYPE; type != TERMINATE_RECORD_TYPE;) {
        if (DGifGetRecordType(gif.get(), &type) != GIF_OK)
            return GifFailed(gif.get(), error);
        if (type == EXTENSION_RECORD_TYPE) {
            int function = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif.get(), &function, &block) != GIF_OK)
                return GifFailed(gif.get(), error);
            if (first && function == GRAPHICS_EXT_FUNC_CODE && block != nullptr &&
                DGifExtensionToGCB(block[0], block + 1, &control) != GIF_OK) {
                error = Error("GIF", "a damaged frame control block");
                return false;
            }
            while (block != nullptr)
                if (DGifGetExtensionNext(gif.get(), &block) != GIF_OK)
                    return GifFailed(gif.get(), error);
        } else if (type == IMAGE_DESC_RECORD_TYPE) {
            if (DGifGetImageDesc(gif.get()) != GIF_OK)
                return GifFailed(gif.get(), error);
            // giflib keeps every frame's description: dropped at once, so
            // that a file of many frames takes no more than one.
            GifFreeSavedImages(gif.get());
            gif->ImageCount = 0;
            const GifImageDesc& desc = gif->Image;
            if (desc.Width <= 0 || desc.Height <= 0) {
                error = Error("GIF", "an empty image");
                return false;
            }
            if (TooLarge(desc.Width, desc.Height, maxPixels, error, RasterBytesPerPixel))
                return false;
            // The picture is the first frame; a later one beyond the screen
            // would be drawn nowhere: the file is not what it claims.
            if (!first && (desc.Left < 0 || desc.Top < 0 || desc.Left + desc.Width > gif->SWidth ||
                           desc.Top + desc.Height > gif->SHeight)) {
                error = Error("GIF", ("a frame of " + std::to_string(desc.Width) + " x " + std::to_string(desc.Height) +
                                      " pixels lies outside the picture of " + std::to_string(gif->SWidth) + " x " +
                                      std::to_string(gif->SHeight))
                                         .c_str());
                return false;
            }
            if (!first) {
                if (!SkipGifRaster(gif.get(), error))
                    return false;
                continue;
            }
            const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
            if (map == nullptr || map->Colors == nullptr) {
                error = Error("GIF", "no colour table");
                return false;
            }
            colours.assign(map->Colors, map->Colors + map->ColorCount);
            width = desc.Width;
            height = desc.Height;
            if (!ReadGifRaster(gif.get(), raster, error))
                return false;
            first = false;
        }
    }
    if (first) {
        error = Error("GIF", "no image in the file");
        return false;
    }
    const std::size_t pixels = raster.size();
    const int count = static_cast<int>(colours.size());
    picture.width = width;
    picture.height = height;
    picture.rgb.assign(pixels * 3, 0);
    picture.alpha.clear();
    if (control.TransparentColor >= 0 && control.TransparentColor < count)
        picture.alpha.assign(pixels, 255);
    for (std::size_t i = 0; i < pixels; ++i) {
        const int index = raster[i];
        if (index >= count) {
            error = Error("GIF", "a pixel names a colour the colour table lacks");
            picture = {};
            return false;
        }
        const GifColorType& c = colours[static_cast<std::size_t>(index)];
        picture.rgb[3 * i] = c.Red;
        picture.rgb[3 * i + 1] = c.Green;
        picture.rgb[3 * i + 2] = c.Blue;
        if (!picture.alpha.empty() && index == control.TransparentColor)
            picture.alpha[i] = 0;
    }
    return true;
}

struct PngImage : png_image {
    PngImage() : png_image{} { version = PNG_IMAGE_VERSION; }
    ~PngImage() { png_image_free(this); }
};

// gdk-pixbuf's PNG loader fills what an interlaced picture cut short lacks;
// libpng's own reader refuses it. It only checks here: its conversion of
// 16-bit pictures differs from the loader's.
bool PngComplete(std::string_view bytes, std::int64_t maxPixels, std::string& error)
{
    PngImage image;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        error = Error("PNG", image.message);
        return false;
    }
    if (TooLarge(image.width, image.height, maxPixels, error))
        return false;
    image.format = PNG_FORMAT_GRAY;
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        error = Error("PNG", image.message);
        return false;
    }
    return true;
}

const char* LoaderType(const std::string& format)
{
    static const std::pair<const char*, const char*> types[] = {
        {"PNG", "png"}, {"TIFF", "tiff"}, {"BMP", "bmp"}, {"ICO", "ico"},
        {"CUR", "ico"}, {"PNM", "pnm"},   {"TGA", "tga"},
    };
    for (const auto& [name, type] : types)
        if (format == name)
            return type;
    return nullptr;
}

std::uint32_t Le32(std::string_view b, std::size_t i)
{
    return static_cast<std::uint32_t>(Byte(b, i) | Byte(b, i + 1) << 8 | Byte(b, i + 2) << 16) |
           static_cast<std::uint32_t>(Byte(b, i + 3)) << 24;
}

// The icon loader keeps as many bytes as the directory says an image has:
// every image must lie within the file.
bool IcoDirectoryPlausible(std::string_view b, const std::string& format, std::string& error)
{
    const std::size_t count = Byte(b, 4) | Byte(b, 5) << 8;
    if (b.size() < 6 + 16 * count) {
        error = Error(format, "the directory is cut short");
        return false;
    }
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint64_t size = Le32(b, 6 + 16 * i + 8), offset = Le32(b, 6 + 16 * i + 12);
        if (offset + size > b.size()) {
            error = Error(format, "an image would lie beyond the end of the file");
            return false;
        }
    }
    return true;
}

// The BMP loader keeps as many bytes as the header says it has and where the
// pixels start: a few damaged bytes would have it ask for gigabytes.
bool BmpHeaderPlausible(std::string_view b, std::string& error)
{
    const auto le32 = [&b](std::size_t i) { return Le32(b, i); };
    if (b.size() < 18) {
        error = Error("BMP", "the header is cut short");
        return false;
    }
    const std::uint32_t header = le32(14), offset = le32(10);
    for (std::uint32_t known : {12u, 16u, 40u, 52u, 56u, 64u, 108u, 124u})
        if (header == known) {
            if (offset <= b.size())
                return true;
            error = Error("BMP", "the pixels would start beyond the end of the file");
            return false;
        }
    error = Error("BMP", "an unknown header size");
    return false;
}

// The first directory's tags, read before the TIFF loader reads a strip:
// the size, and the bytes a pixel and a tile take, which size libtiff's buffers.
bool TiffPlausible(std::string_view b, std::int64_t maxPixels, std::string& error)
{
    const bool le = b[0] == 'I';
    const auto u16 = [&](std::size_t i) -> std::uint32_t {
        return le ? (Byte(b, i) | Byte(b, i + 1) << 8) : (Byte(b, i) << 8 | Byte(b, i + 1));
    };
    const auto u32 = [&](std::size_t i) -> std::uint32_t { return le ? Le32(b, i) : (u16(i) << 16 | u16(i + 2)); };
    if (b.size() < 8) {
        error = Error("TIFF", "the header is cut short");
        return false;
    }
    const std::uint64_t ifd = u32(4);
    if (ifd + 2 > b.size()) {
        error = Error("TIFF", "the first directory lies beyond the end of the file");
        return false;
    }
    const std::size_t count = u16(static_cast<std::size_t>(ifd));
    std::int64_t width = 0, height = 0, samples = 1, bits = 1, tileWidth = 0, tileLength = 0;
    // Where the strips' or tiles' offsets and byte counts are: each part of
    // the pixels must lie within the file too.
    struct Array {
        std::uint32_t type = 0, values = 0;
        std::size_t data = 0;
    };
    Array offsets, byteCounts;
    for (std::size_t e = 0; e < count; ++e) {
        const std::size_t at = static_cast<std::size_t>(ifd) + 2 + e * 12;
        if (at + 12 > b.size()) {
            error = Error("TIFF", "the first directory is cut short");
            return false;
        }
        const std::uint32_t tag = u16(at), type = u16(at + 2), values = u32(at + 4);
        // A tag's data that does not fit in its entry lies elsewhere in the
        // file: libtiff reads what is missing as zeros (a colour map cut
        // short gives a grey picture).
        static constexpr std::uint64_t typeBytes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};
        const std::uint64_t bytes = type < std::size(typeBytes) ? values * typeBytes[type] : 0;
        const std::size_t data = bytes > 4 ? u32(at + 8) : at + 8;
        if (bytes > 4 && data + bytes > b.size()) {
            error =
                Error("TIFF", ("the data of tag " + std::to_string(tag) + " lies beyond the end of the file").c_str());
            return false;
        }
        if ((tag == 273 || tag == 324) && (type == 3 || type == 4))
            offsets = {type, values, data};
        else if ((tag == 279 || tag == 325) && (type == 3 || type == 4))
            byteCounts = {type, values, data};
        // Bits a sample may be given once per sample; the first tells.
        const std::int64_t value = type == 3 ? u16(at + 8) : type == 4 ? u32(at + 8) : -1;
        if (value < 0 || (values != 1 && tag != 258))
            continue;
        if (tag == 256)
            width = value;
        else if (tag == 257)
            height = value;
        else if (tag == 277)
            samples = value;
        else if (tag == 258 && values <= 2)
            bits = value;
        else if (tag == 322)
            tileWidth = value;
        else if (tag == 323)
            tileLength = value;
    }
    if (offsets.values == byteCounts.values) {
        const auto item = [&](const Array& a, std::uint32_t i) -> std::uint64_t {
            return a.type == 3 ? u16(a.data + 2 * std::size_t{i}) : u32(a.data + 4 * std::size_t{i});
        };
        for (std::uint32_t i = 0; i < offsets.values; ++i)
            if (item(offsets, i) + item(byteCounts, i) > b.size()) {
                error = Error("TIFF", "the picture data ends early");
                return false;
            }
    }
    if (samples * ((bits + 7) / 8) > PictureDecoder::MaxStoredBytesPerPixel || samples < 1 || bits < 1) {
        error = "the TIFF picture stores " + std::to_string(samples) + " samples of " + std::to_string(bits) +
                " bits a pixel, more than the import takes (at most " +
                std::to_string(PictureDecoder::MaxStoredBytesPerPixel) + " bytes a pixel)";
        return false;
    }
    // libtiff reads a strip or tile whole, which may be the whole picture.
    const std::int64_t stored = samples * ((bits + 7) / 8);
    return !TooLarge(width, height, maxPixels, error, PixbufBytesPerPixel + stored) &&
           !TooLarge(tileWidth, tileLength, maxPixels, error, PixbufBytesPerPixel + stored);
}

// Pixels a metre from a BMP header, as dots an inch.
void BmpResolution(std::string_view b, PictureDecoder::Picture& picture)
{
    if (b.size() < 46 || Le32(b, 14) < 40)
        return;
    const auto dpi = [](std::uint32_t perMetre) {
        return perMetre > 0 && perMetre < 10'000'000 ? static_cast<int>(perMetre * 0.0254 + 0.5) : 0;
    };
    picture.dpiX = dpi(Le32(b, 38));
    picture.dpiY = dpi(Le32(b, 42));
}

// Width and height from a PNM header (after "Pn", numbers between blanks and
// comments); false when they cannot be read, which the loader then reports.
bool PnmSize(std::string_view b, std::int64_t& width, std::int64_t& height)
{
    std::size_t at = 2;
    std::int64_t values[2] = {};
    for (std::int64_t& value : values) {
        for (;;) {
            while (at < b.size() && (b[at] == ' ' || b[at] == '\t' || b[at] == '\r' || b[at] == '\n'))
                ++at;
            if (at >= b.size() || b[at] != '#')
                break;
            while (at < b.size() && b[at] != '\n')
                ++at;
        }
        if (at >= b.size() || b[at] < '0' || b[at] > '9')
            return false;
        for (; at < b.size() && b[at] >= '0' && b[at] <= '9' && value < (std::int64_t{1} << 40); ++at)
            value = value * 10 + (b[at] - '0');
    }
    width = values[0];
    height = values[1];
    return true;
}

bool PnmTooLarge(std::string_view b, std::int64_t maxPixels, std::string& error)
{
    std::int64_t width = 0, height = 0;
    return PnmSize(b, width, height) && TooLarge(width, height, maxPixels, error);
}

struct SizeCheck {
    std::int64_t maxPixels = 0;
    std::int64_t width = 0, height = 0;
    bool tooLarge = false;
};

// The rows a loader reported as decoded: some loaders close without
// complaint on a file cut short, leaving the rest of the picture blank.
struct RowsDone {
    std::vector<unsigned char> done;
};

void OnAreaUpdated(GdkPixbufLoader* loader, gint, gint y, gint, gint height, gpointer data)
{
    auto& rows = static_cast<RowsDone*>(data)->done;
    const GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    if (pixbuf == nullptr)
        return;
    rows.resize(static_cast<std::size_t>(std::max(gdk_pixbuf_get_height(pixbuf), 0)), 0);
    const long first = std::max<long>(y, 0),
               end = std::min<long>(static_cast<long>(y) + height, static_cast<long>(rows.size()));
    for (long row = first; row < end; ++row)
        rows[static_cast<std::size_t>(row)] = 1;
}

// Called once the loader knows the size, before it allocates: one too
// large is scaled to nothing, which makes every loader stop there.
void OnSizePrepared(GdkPixbufLoader* loader, gint width, gint height, gpointer data)
{
    auto* check = static_cast<SizeCheck*>(data);
    check->width = width;
    check->height = height;
    std::string ignored;
    check->tooLarge = TooLarge(width, height, check->maxPixels, ignored);
    if (check->tooLarge)
        gdk_pixbuf_loader_set_size(loader, 0, 0);
}

// A loader is closed once before it goes; on a path that gave up early its
// error no longer matters.
struct Loader {
    explicit Loader(GdkPixbufLoader* l) : loader(l) {}
    ~Loader()
    {
        if (loader == nullptr)
            return;
        if (!closed)
            gdk_pixbuf_loader_close(loader, nullptr);
        g_object_unref(loader);
    }
    Loader(const Loader&) = delete;
    Loader& operator=(const Loader&) = delete;
    bool Close(GError** error)
    {
        closed = true;
        return gdk_pixbuf_loader_close(loader, error) != FALSE;
    }

    GdkPixbufLoader* loader;
    bool closed = false;
};

bool DecodeWithLoader(const std::string& format, std::string_view bytes, PictureDecoder::Picture& picture,
                      std::int64_t maxPixels, std::string& error)
{
    GError* gerror = nullptr;
    // Before the loader, which may still report to them while it closes.
    SizeCheck size;
    size.maxPixels = maxPixels;
    RowsDone rows;
    Loader loader(gdk_pixbuf_loader_new_with_type(LoaderType(format), &gerror));
    if (loader.loader == nullptr) {
        error = "no decoder for " + format + " pictures is installed" +
                (gerror != nullptr ? std::string(" (") + gerror->message + ")" : std::string());
        g_clear_error(&gerror);
        return false;
    }
    g_signal_connect(loader.loader, "size-prepared", G_CALLBACK(OnSizePrepared), &size);
    g_signal_connect(loader.loader, "area-updated", G_CALLBACK(OnAreaUpdated), &rows);
    // In pieces, so that a header naming a huge picture stops the reading.
    constexpr std::size_t Piece = 64 * 1024;
    bool ok = true;
    for (std::size_t at = 0; ok && at < bytes.size() && !size.tooLarge; at += Piece) {
        const std::string_view piece = bytes.substr(at, Piece);
        ok = gdk_pixbuf_loader_write(loader.loader, reinterpret_cast<const guchar*>(piece.data()), piece.size(),
                                     &gerror) != FALSE;
    }
    if (size.tooLarge) {
        g_clear_error(&gerror);
        TooLarge(size.width, size.height, maxPixels, error);
        return false;
    }
    if (ok)
        ok = loader.Close(&gerror);
    GdkPixbuf* pixbuf = ok ? gdk_pixbuf_loader_get_pixbuf(loader.loader) : nullptr;
    if (pixbuf == nullptr) {
        error = Error(format, gerror != nullptr ? gerror->message : "no image in the file");
        g_clear_error(&gerror);
        return false;
    }
    const int width = gdk_pixbuf_get_width(pixbuf), height = gdk_pixbuf_get_height(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf) != FALSE;
    if (gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 ||
        channels != (alpha ? 4 : 3) || width <= 0 || height <= 0) {
        error = Error(format, "an unexpected pixel layout");
        return false;
    }
    if (TooLarge(width, height, maxPixels, error))
        return false;
    if (rows.done.size() != static_cast<std::size_t>(height) ||
        std::find(rows.done.begin(), rows.done.end(), 0) != rows.done.end()) {
        error = Error(format, "the picture data ends early");
        return false;
    }
    const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
    const std::size_t stride = static_cast<std::size_t>(gdk_pixbuf_get_rowstride(pixbuf));
    const std::size_t w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
    picture.width = width;
    picture.height = height;
    picture.rgb.resize(w * h * 3);
    picture.alpha.assign(alpha ? w * h : 0, 0);
    for (std::size_t y = 0; y < h; ++y) {
        const guchar* row = pixels + y * stride;
        for (std::size_t x = 0; x < w; ++x) {
            const guchar* p = row + x * static_cast<std::size_t>(channels);
            std::copy(p, p + 3, picture.rgb.begin() + static_cast<std::ptrdiff_t>(3 * (y * w + x)));
            if (alpha)
                picture.alpha[y * w + x] = p[3];
        }
    }
    const auto dpi = [pixbuf](const char* key) {
        const gchar* text = gdk_pixbuf_get_option(pixbuf, key);
        int value = 0;
        if (text != nullptr)
            std::from_chars(text, text + std::strlen(text), value);
        return std::max(value, 0);
    };
    picture.dpiX = dpi("x-dpi");
    picture.dpiY = dpi("y-dpi");
    return true;
}

// X11's colour names (rgb.txt), keyed in lower case without blanks, as X
// compares them.
const std::unordered_map<std::string, std::array<unsigned char, 3>>& X11Colours()
{
    static const auto table = [] {
        std::unordered_map<std::string, std::array<unsigned char, 3>> colours;
        for (const char* path : {"/usr/share/X11/rgb.txt", "/etc/X11/rgb.txt"}) {
            std::ifstream in(path);
            std::string line;
            while (std::getline(in, line)) {
                std::istringstream fields(line);
                int r = -1, g = -1, b = -1;
                if (line.empty() || line[0] == '!' || !(fields >> r >> g >> b) || r < 0 || r > 255 || g < 0 ||
                    g > 255 || b < 0 || b > 255)
                    continue;
                std::string name, word;
                while (fields >> word)
                    for (char c : word)
                        name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                colours.emplace(name, std::array<unsigned char, 3>{static_cast<unsigned char>(r),
                                                                   static_cast<unsigned char>(g),
                                                                   static_cast<unsigned char>(b)});
            }
            if (!colours.empty())
                break;
        }
        return colours;
    }();
    return table;
}

struct XpmColour {
    std::array<unsigned char, 3> rgb{};
    bool transparent = false;
};

// "None", "#" with 1 to 4 hex digits a channel, or an X11 name.
bool ParseXpmColour(const std::string& text, XpmColour& colour)
{
    // Names are compared without blanks; a number has none.
    std::string key;
    for (char c : text)
        if (c != ' ' || text[0] == '#')
            key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (key == "none") {
        colour.transparent = true;
        return true;
    }
    if (!key.empty() && key[0] == '#') {
        const std::string hex = key.substr(1);
        const std::size_t digits = hex.size() / 3;
        if (hex.empty() || hex.size() % 3 != 0 || digits > 4 ||
            hex.find_first_not_of("0123456789abcdef") != std::string::npos)
            return false;
        for (std::size_t c = 0; c < 3; ++c) {
            unsigned value = 0;
            std::from_chars(hex.data() + c * digits, hex.data() + (c + 1) * digits, value, 16);
            // The high-order bits, as X reads them.
            const unsigned wide = digits == 1 ? value << 4 : value >> (4 * (digits - 2));
            colour.rgb[c] = static_cast<unsigned char>(wide);
        }
        return true;
    }
    const auto& table = X11Colours();
    const auto found = table.find(key);
    if (found == table.end())
        return false;
    colour.rgb = found->second;
    return true;
}

struct XpmString {
    std::string text;
    int line = 0;
};

// The C strings of the file, one at a time, with the line each starts on;
// comments skipped. Read only as far as the picture needs: what follows may
// be anything.
class XpmStrings {
public:
    explicit XpmStrings(std::string_view bytes) : m_b(bytes) {}
    // The next string; false at the end of the file or when a string is not
    // closed (error says so).
    bool Next(XpmString& s, std::string& error)
    {
        const std::string_view b = m_b;
        for (; m_at < b.size(); ++m_at) {
            if (b[m_at] == '\n') {
                ++m_line;
            } else if (b.substr(m_at, 2) == "/*") {
                const std::size_t end = b.find("*/", m_at + 2);
                if (end == std::string_view::npos)
                    break;
                m_line += static_cast<int>(std::count(b.begin() + static_cast<std::ptrdiff_t>(m_at),
                                                      b.begin() + static_cast<std::ptrdiff_t>(end), '\n'));
                m_at = end + 1;
            } else if (b[m_at] == '"') {
                // The text's room is kept from string to string.
                s.text.clear();
                s.line = m_line;
                for (++m_at; m_at < b.size() && b[m_at] != '"' && b[m_at] != '\n'; ++m_at) {
                    if (b[m_at] == '\\' && m_at + 1 < b.size())
                        ++m_at;
                    s.text += b[m_at];
                }
                if (m_at >= b.size() || b[m_at] != '"') {
                    error = Error("XPM", ("line " + std::to_string(m_line) + ": a text is not closed").c_str());
                    return false;
                }
                ++m_at;
                return true;
            }
        }
        m_at = b.size();
        return false;
    }
    // The bytes not read yet.
    std::size_t Left() const { return m_b.size() - m_at; }

private:
    std::string_view m_b;
    std::size_t m_at = 0;
    int m_line = 1;
};

std::string XpmLineError(const XpmString& where, const std::string& what)
{
    return Error("XPM", ("line " + std::to_string(where.line) + ": " + what).c_str());
}

// The colours of an XPM by their keys: a key of at most 8 characters packed
// into a number, the colour beside it, open addressing. A picture may have a
// colour for each pixel: a node and a text for each would take several
// times what the pixels take.
class XpmTable {
public:
    static constexpr std::size_t BytesPerSlot = sizeof(std::uint64_t) + sizeof(std::uint32_t);
    // Room for count colours, the table at most half full.
    static std::size_t SlotsFor(std::size_t count)
    {
        std::size_t slots = 8;
        while (slots < 2 * count)
            slots *= 2;
        return slots;
    }
    explicit XpmTable(std::size_t count) : m_keys(SlotsFor(count)), m_values(m_keys.size()), m_mask(m_keys.size() - 1)
    {}
    static std::uint64_t Key(std::string_view text)
    {
        std::uint64_t key = 0;
        for (char c : text)
            key = key << 8 | static_cast<unsigned char>(c);
        return key;
    }
    // False when the key has a colour already.
    bool Add(std::uint64_t key, const XpmColour& colour)
    {
        std::size_t i = Slot(key);
        for (; (m_values[i] & Used) != 0; i = (i + 1) & m_mask)
            if (m_keys[i] == key)
                return false;
        m_keys[i] = key;
        m_values[i] = Used | (colour.transparent ? Transparent : 0) | std::uint32_t{colour.rgb[0]} << 16 |
                      std::uint32_t{colour.rgb[1]} << 8 | colour.rgb[2];
        return true;
    }
    // False when the key names no colour.
    bool Find(std::uint64_t key, XpmColour& colour) const
    {
        for (std::size_t i = Slot(key); (m_values[i] & Used) != 0; i = (i + 1) & m_mask)
            if (m_keys[i] == key) {
                const std::uint32_t v = m_values[i];
                colour.transparent = (v & Transparent) != 0;
                colour.rgb = {static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 8),
                              static_cast<unsigned char>(v)};
                return true;
            }
        return false;
    }

private:
    static constexpr std::uint32_t Used = 1u << 25, Transparent = 1u << 24;
    std::size_t Slot(std::uint64_t key) const
    {
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & m_mask;
    }
    std::vector<std::uint64_t> m_keys;
    std::vector<std::uint32_t> m_values;
    std::size_t m_mask;
};

bool XpmBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The colour text of a colour line after its key: the words of the first of
// the kinds "c" (colour), "g"/"g4" (grey) and "m" (mono) it names ("s", a
// symbol, has none). words is room kept between lines. False with the
// offending word when a word comes before any kind.
bool XpmColourText(std::string_view rest, std::array<std::string, 5>& words, std::array<bool, 5>& named,
                   std::string& text)
{
    static constexpr std::array<std::string_view, 5> kinds{"c", "g", "g4", "m", "s"};
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        words[k].clear();
        named[k] = false;
    }
    std::size_t kind = kinds.size();
    std::size_t at = 0;
    while (true) {
        while (at < rest.size() && XpmBlank(rest[at]))
            ++at;
        if (at >= rest.size())
            break;
        std::size_t end = at;
        while (end < rest.size() && !XpmBlank(rest[end]))
            ++end;
        const std::string_view word = rest.substr(at, end - at);
        at = end;
        const auto found = std::find(kinds.begin(), kinds.end(), word);
        if (found != kinds.end()) {
            kind = static_cast<std::size_t>(found - kinds.begin());
            named[kind] = true;
        } else if (kind == kinds.size()) {
            text = word;
            return false;
        } else {
            if (!words[kind].empty())
                words[kind] += ' ';
            words[kind] += word;
        }
    }
    text.clear();
    for (std::size_t k = 0; k + 1 < kinds.size(); ++k)
        if (named[k]) {
            text = words[k];
            break;
        }
    return true;
}

struct XpmHeader {
    long long width = 0, height = 0, count = 0, perPixel = 0;
};

// The picture values, the first string of bytes, checked against what the
// file can hold: fileBytes of which bytes are the first. False with the
// reason when the values cannot be read, name more than the import takes,
// or more than the file's bytes can hold; strings then stands after them.
bool ReadXpmHeader(std::string_view bytes, std::uint64_t fileBytes, std::int64_t maxPixels, XpmStrings& strings,
                   XpmString& header, XpmHeader& h, std::string& error)
{
    if (!strings.Next(header, error)) {
        if (error.empty())
            error = Error("XPM", "no picture values");
        return false;
    }
    std::istringstream values(header.text);
    if (!(values >> h.width >> h.height >> h.count >> h.perPixel) || h.width <= 0 || h.height <= 0 || h.count <= 0 ||
        h.perPixel <= 0 || h.perPixel > 8) {
        error = XpmLineError(header, "the picture values cannot be read");
        return false;
    }
    if (TooLarge(h.width, h.height, maxPixels, error, 0))
        return false;
    // A colour beyond one a pixel is one no pixel uses: a table larger than
    // the picture and than a palette is refused before it takes memory, as
    // is one with more colours than keys of its length can name.
    constexpr long long PaletteColours = 65536;
    if (h.count > h.width * h.height && h.count > PaletteColours) {
        error = XpmLineError(header, "more colours than pixels");
        return false;
    }
    if (h.perPixel < 8 && h.count > (1ll << (8 * h.perPixel))) {
        error =
            XpmLineError(header, "more colours than keys of " + std::to_string(h.perPixel) + " characters can name");
        return false;
    }
    // What the header names must be in the file: each colour takes its key,
    // a kind and a colour of at least three letters in quotes ("a c red"),
    // each row its keys in quotes.
    const std::uint64_t left = fileBytes - (bytes.size() - strings.Left());
    const long long needed = h.count * (h.perPixel + 7) + h.height * (h.width * h.perPixel + 2);
    if (left < static_cast<std::uint64_t>(needed)) {
        error = XpmLineError(header, "the file has " + std::to_string(left) +
                                         " bytes after the picture values, too few for the " + std::to_string(h.width) +
                                         " x " + std::to_string(h.height) + " pixels and " + std::to_string(h.count) +
                                         " colours they name (at least " + std::to_string(needed) + ")");
        return false;
    }
    return true;
}

// Read here rather than by gdk-pixbuf, whose loader takes an unknown pixel
// key for the first colour, an unreadable colour for transparent and the
// web's colour names for X11's.
bool DecodeXpm(std::string_view bytes, PictureDecoder::Picture& picture, std::int64_t maxPixels, std::string& error)
{
    // The header first: it says how many strings follow.
    XpmStrings strings(bytes);
    XpmString header;
    XpmHeader values;
    if (!ReadXpmHeader(bytes, bytes.size(), maxPixels, strings, header, values, error))
        return false;
    const long long width = values.width, height = values.height, count = values.count, keyLength = values.perPixel;
    const auto tableBytes =
        static_cast<std::int64_t>(XpmTable::SlotsFor(static_cast<std::size_t>(count)) * XpmTable::BytesPerSlot);
    if (tableBytes + width * height * OutputBytesPerPixel > PictureDecoder::MaxDecodeBytes) {
        error = XpmLineError(header, "a table of " + std::to_string(count) + " colours and " + std::to_string(width) +
                                         " x " + std::to_string(height) + " pixels take more than the import takes (" +
                                         std::to_string(PictureDecoder::MaxDecodeBytes >> 20) + " MB)");
        return false;
    }
    const auto k = static_cast<std::size_t>(keyLength);
    XpmTable colours(static_cast<std::size_t>(count));
    XpmString line;
    std::array<std::string, 5> words;
    std::array<bool, 5> named{};
    std::string colourText;
    for (long long i = 0; i < count; ++i) {
        if (!strings.Next(line, error)) {
            if (error.empty())
                error = Error("XPM", "the colour table is cut short");
            return false;
        }
        if (line.text.size() < k) {
            error = XpmLineError(line, "a colour without its key");
            return false;
        }
        // Keys of the kinds of display ("c" colour, "g"/"g4" grey, "m"
        // mono, "s" symbol), each followed by words of its colour.
        if (!XpmColourText(std::string_view(line.text).substr(k), words, named, colourText)) {
            error = XpmLineError(line, "the colour \"" + colourText + "\" is not preceded by its kind");
            return false;
        }
        XpmColour colour;
        if (colourText.empty() || !ParseXpmColour(colourText, colour)) {
            error = XpmLineError(line, "the colour \"" + colourText + "\" cannot be read");
            return false;
        }
        if (!colours.Add(XpmTable::Key(std::string_view(line.text).substr(0, k)), colour)) {
            error = XpmLineError(line, "the key \"" + line.text.substr(0, k) + "\" names a second colour");
            return false;
        }
    }
    const auto w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
    // Row by row, each checked before it takes memory: a header that names
    // a large picture over rows that are not there takes nothing.
    picture.width = static_cast<int>(w);
    picture.height = static_cast<int>(h);
    picture.rgb.clear();
    picture.alpha.clear();
    for (std::size_t y = 0; y < h; ++y) {
        if (!strings.Next(line, error)) {
            if (error.empty())
                error = Error("XPM", "the picture data ends early");
            picture = {};
            return false;
        }
        if (line.text.size() != w * k) {
            error = XpmLineError(line, "a row of " + std::to_string(line.text.size() / k) + " pixels, not " +
                                           std::to_string(w));
            picture = {};
            return false;
        }
        picture.rgb.resize((y + 1) * w * 3, 255);
        if (!picture.alpha.empty())
            picture.alpha.resize((y + 1) * w, 255);
        const std::string_view row = line.text;
        for (std::size_t x = 0; x < w; ++x) {
            const std::string_view key = row.substr(x * k, k);
            XpmColour colour;
            if (!colours.Find(XpmTable::Key(key), colour)) {
                error = XpmLineError(line, "the pixel key \"" + std::string(key) + "\" names no colour");
                picture = {};
                return false;
            }
            const std::size_t i = y * w + x;
            if (colour.transparent) {
                if (picture.alpha.empty())
                    picture.alpha.assign((y + 1) * w, 255);
                picture.alpha[i] = 0;
            } else {
                std::copy(colour.rgb.begin(), colour.rgb.end(), picture.rgb.begin() + 3 * i);
            }
        }
    }
    return true;
}

// libjpeg's errors end the decode; its warnings (data cut short or corrupt,
// which it fills with grey) refuse the picture as well.
struct JpegErrors {
    jpeg_error_mgr manager{};
    std::jmp_buf jump{};
    std::string message;
};

[[noreturn]] void OnJpegError(j_common_ptr info)
{
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    char text[JMSG_LENGTH_MAX] = {};
    info->err->format_message(info, text);
    errors->message = text;
    std::longjmp(errors->jump, 1);
}

void OnJpegMessage(j_common_ptr info, int level)
{
    if (level >= 0)
        return; // trace messages
    // Warnings that leave the pixels as stored.
    const int code = info->err->msg_code;
    if (code == JWRN_EXTRANEOUS_DATA || code == JWRN_JFIF_MAJOR || code == JWRN_ADOBE_XFORM || code == JWRN_BOGUS_ICC)
        return;
    OnJpegError(info);
}

// Each scan of a progressive picture passes over all its coefficients: a
// file of thousands of tiny scans would hold the decode for minutes.
constexpr long MaxJpegScans = 1000;

struct JpegDecompress {
    jpeg_decompress_struct info{};
    JpegErrors errors;
    jpeg_progress_mgr progress{};
    ~JpegDecompress() { jpeg_destroy_decompress(&info); }
};

void OnJpegProgress(j_common_ptr common)
{
    auto* info = reinterpret_cast<j_decompress_ptr>(common);
    if (info->input_scan_number <= MaxJpegScans)
        return;
    auto* errors = reinterpret_cast<JpegErrors*>(common->err);
    errors->message = "more than " + std::to_string(MaxJpegScans) + " scans";
    std::longjmp(errors->jump, 1);
}

// Decoded with libjpeg itself: the header is read and the size checked
// before jpeg_start_decompress allocates for it.
// The resolution an Exif block states (its first directory's XResolution,
// YResolution and ResolutionUnit), for a JPEG whose JFIF header states
// none. Nothing is set when any of it is missing or lies outside the block.
void ExifResolution(std::string_view exif, int& dpiX, int& dpiY)
{
    if (exif.size() < 14 || exif.substr(0, 6) != std::string_view("Exif\0\0", 6))
        return;
    const std::string_view b = exif.substr(6);
    if (b.substr(0, 2) != "II" && b.substr(0, 2) != "MM")
        return;
    const bool le = b[0] == 'I';
    const auto u16 = [&](std::size_t i) -> std::uint32_t {
        return le ? (Byte(b, i) | Byte(b, i + 1) << 8) : (Byte(b, i) << 8 | Byte(b, i + 1));
    };
    const auto u32 = [&](std::size_t i) -> std::uint32_t { return le ? Le32(b, i) : (u16(i) << 16 | u16(i + 2)); };
    const std::size_t ifd = u32(4);
    if (ifd + 2 > b.size())
        return;
    double x = 0, y = 0;
    std::uint32_t unit = 2; // an inch unless stated
    for (std::size_t e = 0, count = u16(ifd); e < count && ifd + 2 + e * 12 + 12 <= b.size(); ++e) {
        const std::size_t at = ifd + 2 + e * 12;
        const std::uint32_t tag = u16(at), type = u16(at + 2);
        if (tag == 296 && type == 3)
            unit = u16(at + 8);
        if ((tag != 282 && tag != 283) || type != 5)
            continue;
        const std::size_t data = u32(at + 8);
        if (data + 8 > b.size() || u32(data + 4) == 0)
            continue;
        (tag == 282 ? x : y) = static_cast<double>(u32(data)) / u32(data + 4);
    }
    if (unit != 2 && unit != 3)
        return;
    const double perInch = unit == 2 ? 1 : 2.54;
    const auto dpi = [perInch](double value) {
        const double d = value * perInch;
        return d >= 1 && d < 1'000'000 ? static_cast<int>(d + 0.5) : 0;
    };
    if (dpi(x) > 0 && dpi(y) > 0) {
        dpiX = dpi(x);
        dpiY = dpi(y);
    }
}

bool DecodeJpeg(std::string_view bytes, PictureDecoder::Picture& picture, std::int64_t maxPixels, std::string& error)
{
    JpegDecompress jpeg;
    jpeg_decompress_struct& info = jpeg.info;
    info.err = jpeg_std_error(&jpeg.errors.manager);
    jpeg.errors.manager.error_exit = OnJpegError;
    jpeg.errors.manager.emit_message = OnJpegMessage;
    std::vector<unsigned char> row;
    if (setjmp(jpeg.errors.jump) != 0) {
        error = Error("JPEG", jpeg.errors.message.c_str());
        picture = {};
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg.progress.progress_monitor = OnJpegProgress;
    info.progress = &jpeg.progress;
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
    jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF); // Exif
    jpeg_read_header(&info, TRUE);
    // Saved with the picture's memory, which the end of the decode frees.
    int exifX = 0, exifY = 0;
    for (jpeg_saved_marker_ptr m = info.marker_list; m != nullptr; m = m->next)
        if (m->marker == JPEG_APP0 + 1)
            ExifResolution(std::string_view(reinterpret_cast<const char*>(m->data), m->data_length), exifX, exifY);
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    // A progressive picture keeps all its coefficients, two bytes a sample.
    const std::int64_t library = jpeg_has_multiple_scans(&info) ? 2 * info.num_components : 0;
    if (TooLarge(info.image_width, info.image_height, maxPixels, error, library))
        return false;
    jpeg_start_decompress(&info);
    const std::size_t w = info.output_width, h = info.output_height;
    const auto components = static_cast<std::size_t>(info.output_components);
    picture.width = static_cast<int>(w);
    picture.height = static_cast<int>(h);
    picture.rgb.resize(w * h * 3);
    row.resize(w * components);
    while (info.output_scanline < h) {
        const std::size_t y = info.output_scanline;
        JSAMPROW rows[] = {row.data()};
        if (jpeg_read_scanlines(&info, rows, 1) != 1)
            break;
        for (std::size_t x = 0; x < w; ++x) {
            unsigned char* out = &picture.rgb[3 * (y * w + x)];
            const unsigned char* in = &row[x * components];
            if (!cmyk) {
                std::copy(in, in + 3, out);
                continue;
            }
            // How much light each ink leaves; Adobe's files store that, others the ink.
            const auto light = [&](int i) { return info.saw_Adobe_marker ? in[i] : 255 - in[i]; };
            for (int c = 0; c < 3; ++c)
                out[c] = static_cast<unsigned char>(light(c) * light(3) / 255);
        }
    }
    if (info.output_scanline < h) {
        error = Error("JPEG", "the picture data ends early");
        picture = {};
        return false;
    }
    jpeg_finish_decompress(&info);
    if (info.saw_JFIF_marker && info.X_density > 0 && info.Y_density > 0 &&
        (info.density_unit == 1 || info.density_unit == 2)) {
        const double perInch = info.density_unit == 1 ? 1 : 2.54;
        picture.dpiX = static_cast<int>(info.X_density * perInch + 0.5);
        picture.dpiY = static_cast<int>(info.Y_density * perInch + 0.5);
    } else {
        picture.dpiX = exifX;
        picture.dpiY = exifY;
    }
    return true;
}

} // namespace

std::string PictureDecoder::Format(std::string_view b)
{
    if (StartsWith(b, "GIF87a") || StartsWith(b, "GIF89a"))
        return "GIF";
    if (StartsWith(b, "\x89PNG\r\n\x1a\n"))
        return "PNG";
    if (StartsWith(b, "\xff\xd8\xff"))
        return "JPEG";
    if (StartsWith(b, std::string_view("II*\0", 4)) || StartsWith(b, std::string_view("MM\0*", 4)))
        return "TIFF";
    if (StartsWith(b, "BM"))
        return "BMP";
    // An icon names at least one image; a TGA header has zeros there.
    if (b.size() >= 22 &&
        (StartsWith(b, std::string_view("\0\0\1\0", 4)) || StartsWith(b, std::string_view("\0\0\2\0", 4))) &&
        (Byte(b, 4) | Byte(b, 5)) != 0 && Byte(b, 9) == 0)
        return Byte(b, 2) == 1 ? "ICO" : "CUR";
    if (b.size() >= 3 && b[0] == 'P' && b[1] >= '1' && b[1] <= '6' &&
        (b[2] == ' ' || b[2] == '\n' || b[2] == '\r' || b[2] == '\t'))
        return "PNM";
    if (StartsWith(b, "/* XPM */"))
        return "XPM";
    if (b.size() >= 12 && StartsWith(b, "RIFF") && b.substr(8, 4) == "ACON")
        return "ANI";
    if (StartsWith(b, "FORM"))
        return "IFF";
    if (b.size() >= 4 && Byte(b, 0) == 0x0a && Byte(b, 1) <= 5 && Byte(b, 2) == 1)
        return "PCX";
    if (LooksLikeTga(b))
        return "TGA";
    return {};
}

bool PictureDecoder::Decode(std::string_view bytes, Picture& picture, std::string& error, std::int64_t maxPixels)
{
    picture = {};
    error.clear();
    const std::string format = Format(bytes);
    bool ok = false;
    if (format.empty())
        error = "the file is no picture of a known format";
    else if (format == "GIF")
        ok = DecodeGif(bytes, picture, maxPixels, error);
    else if (format == "JPEG")
        ok = DecodeJpeg(bytes, picture, maxPixels, error);
    else if (format == "XPM")
        ok = DecodeXpm(bytes, picture, maxPixels, error);
    else if (LoaderType(format) == nullptr)
        error = format + " pictures are not read; save the picture as PNG or BMP";
    else
        ok = (format != "PNG" || PngComplete(bytes, maxPixels, error)) &&
             (format != "BMP" || BmpHeaderPlausible(bytes, error)) &&
             (format != "TIFF" || TiffPlausible(bytes, maxPixels, error)) &&
             ((format != "ICO" && format != "CUR") || IcoDirectoryPlausible(bytes, format, error)) &&
             // The TGA and PNM loaders take the memory for all pixels before they say their number.
             (format != "PNM" || !PnmTooLarge(bytes, maxPixels, error)) &&
             (format != "TGA" || !TooLarge(Byte(bytes, 12) | Byte(bytes, 13) << 8,
                                           Byte(bytes, 14) | Byte(bytes, 15) << 8, maxPixels, error)) &&
             DecodeWithLoader(format, bytes, picture, maxPixels, error);
    if (ok && format == "BMP")
        BmpResolution(bytes, picture);
    if (!ok)
        picture = {};
    return ok;
}

bool PictureDecoder::DecodeFile(const std::string& path, Picture& picture, std::string& error)
{
    picture = {};
    const std::filesystem::path file(reinterpret_cast<const char8_t*>(path.c_str()));
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec) {
        error = "the file cannot be read (" + ec.message() + ")";
        return false;
    }
    if (size > MaxFileBytes) {
        error = "the file is larger than the import takes (" + std::to_string(size) + " bytes)";
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    // An XPM's header says how many bytes must follow it: one that names
    // more than the file holds is refused before the file is read.
    {
        std::string head(static_cast<std::size_t>(std::min<std::uintmax_t>(size, 1 << 16)), '\0');
        if (!in || !in.read(head.data(), static_cast<std::streamsize>(head.size()))) {
            error = "the file cannot be read";
            return false;
        }
        XpmStrings strings(head);
        XpmString header;
        XpmHeader h;
        std::string headError;
        if (Format(head) == "XPM" && !ReadXpmHeader(head, size, MaxPixels, strings, header, h, headError) &&
            strings.Left() > 0) {
            error = headError;
            return false;
        }
        in.seekg(0);
    }
    std::string bytes(static_cast<std::size_t>(size), '\0');
    if (!in || !in.read(bytes.data(), static_cast<std::streamsize>(size))) {
        error = "the file cannot be read";
        return false;
    }
    return Decode(bytes, picture, error);
}

void PictureDecoder::CompositeOverWhite(Picture& picture)
{
    for (std::size_t i = 0; i < picture.alpha.size() && 3 * i + 2 < picture.rgb.size(); ++i) {
        const unsigned a = picture.alpha[i];
        for (std::size_t c = 3 * i; c < 3 * i + 3; ++c)
            picture.rgb[c] = static_cast<unsigned char>((picture.rgb[c] * a + 255 * (255 - a) + 127) / 255);
    }
    picture.alpha.clear();
}
