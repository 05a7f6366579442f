#include "pictures/PictureDecoder.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gif_lib.h>
#include <png.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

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

bool TooLarge(std::int64_t width, std::int64_t height, std::int64_t maxPixels, std::string& error)
{
    if (width * height <= maxPixels)
        return false;
    error = "the picture has " + std::to_string(width) + " x " + std::to_string(height) +
            " pixels, more than the import takes";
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

bool DecodeGif(std::string_view bytes, PictureDecoder::Picture& picture, std::int64_t maxPixels, std::string& error)
{
    GifInput input{bytes};
    int code = 0;
    std::unique_ptr<GifFileType, GifClose> gif(DGifOpen(&input, ReadGif, &code));
    if (!gif) {
        error = Error("GIF", GifReason(code).c_str());
        return false;
    }
    if (TooLarge(gif->SWidth, gif->SHeight, maxPixels, error))
        return false;
    // The whole file is read: a damaged later frame refuses it as well.
    if (DGifSlurp(gif.get()) != GIF_OK) {
        error = Error("GIF", GifReason(gif->Error).c_str());
        return false;
    }
    if (gif->ImageCount < 1) {
        error = Error("GIF", "no image in the file");
        return false;
    }
    const SavedImage& image = gif->SavedImages[0];
    const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
    if (map == nullptr || map->Colors == nullptr) {
        error = Error("GIF", "no colour table");
        return false;
    }
    const int width = image.ImageDesc.Width, height = image.ImageDesc.Height;
    if (width <= 0 || height <= 0 || image.RasterBits == nullptr) {
        error = Error("GIF", "an empty image");
        return false;
    }
    if (TooLarge(width, height, maxPixels, error))
        return false;
    GraphicsControlBlock control{};
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    DGifSavedExtensionToGCB(gif.get(), 0, &control);
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    picture.width = width;
    picture.height = height;
    picture.rgb.assign(pixels * 3, 0);
    picture.alpha.clear();
    if (control.TransparentColor >= 0 && control.TransparentColor < map->ColorCount)
        picture.alpha.assign(pixels, 255);
    for (std::size_t i = 0; i < pixels; ++i) {
        const int index = image.RasterBits[i];
        if (index >= map->ColorCount) {
            error = Error("GIF", "a pixel names a colour the colour table lacks");
            picture = {};
            return false;
        }
        const GifColorType& c = map->Colors[index];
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
        {"PNG", "png"}, {"JPEG", "jpeg"}, {"TIFF", "tiff"}, {"BMP", "bmp"}, {"ICO", "ico"},
        {"CUR", "ico"}, {"PNM", "pnm"},   {"TGA", "tga"},   {"XPM", "xpm"},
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

void OnSizePrepared(GdkPixbufLoader*, gint width, gint height, gpointer data)
{
    auto* check = static_cast<SizeCheck*>(data);
    check->width = width;
    check->height = height;
    check->tooLarge = static_cast<std::int64_t>(width) * height > check->maxPixels;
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
    else if (LoaderType(format) == nullptr)
        error = format + " pictures are not read; save the picture as PNG or BMP";
    else
        ok = (format != "PNG" || PngComplete(bytes, maxPixels, error)) &&
             (format != "BMP" || BmpHeaderPlausible(bytes, error)) &&
             ((format != "ICO" && format != "CUR") || IcoDirectoryPlausible(bytes, format, error)) &&
             // The TGA and PNM loaders take the memory for all pixels before they say their number.
             (format != "PNM" || !PnmTooLarge(bytes, maxPixels, error)) &&
             (format != "TGA" || !TooLarge(Byte(bytes, 12) | Byte(bytes, 13) << 8,
                                           Byte(bytes, 14) | Byte(bytes, 15) << 8, maxPixels, error)) &&
             DecodeWithLoader(format, bytes, picture, maxPixels, error);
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
    std::string bytes(static_cast<std::size_t>(size), '\0');
    if (!in || !in.read(bytes.data(), static_cast<std::streamsize>(size))) {
        error = "the file cannot be read";
        return false;
    }
    return Decode(bytes, picture, error);
}
