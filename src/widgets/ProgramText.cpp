/*
 * Reads program files as bytes and brings them to UTF-8 with LF line ends, and builds the header
 * of a new program. Read checks the file and hands its bytes to Decode. Decode first sends text
 * with a wide byte-order mark through WideToUtf8 and then treats the result like any other input.
 * The header takes its time and date from one LocalStamp, so both belong to the same moment.
 */
#include "widgets/ProgramText.h"

#include "foundation/Utf8.h"
#include "interpreter/TextCatalog.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

ProgramText::File ProgramText::Read(const std::string& path)
{
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        return {errno == ENOENT ? Status::Missing : Status::Unreadable, {}};
    // Directories and devices are turned away before opening; opening a FIFO could block until a
    // writer appears.
    if (!S_ISREG(st.st_mode))
        return {Status::Unreadable, {}};
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {Status::Unreadable, {}};
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return {Status::Unreadable, {}};
    return {Status::Loaded, Decode(bytes)};
}

bool ProgramText::IsValidUtf8(std::string_view s)
{
    return Utf8::IsValid(s);
}

namespace {

enum class Wide { None, Utf16Le, Utf16Be, Utf32Le, Utf32Be };

Wide WideMark(std::string_view b)
{
    // UTF-32 LE starts like UTF-16 LE, so it is asked first.
    if (b.substr(0, 4) == std::string_view("\xFF\xFE\0\0", 4))
        return Wide::Utf32Le;
    if (b.substr(0, 4) == std::string_view("\0\0\xFE\xFF", 4))
        return Wide::Utf32Be;
    if (b.substr(0, 2) == "\xFF\xFE")
        return Wide::Utf16Le;
    if (b.substr(0, 2) == "\xFE\xFF")
        return Wide::Utf16Be;
    return Wide::None;
}

uint32_t Unit(std::string_view b, size_t at, size_t width, bool little)
{
    uint32_t v = 0;
    for (size_t k = 0; k < width; ++k) {
        // Bytes are taken from the most significant down, so little-endian units are read
        // backwards: 41 00 gives 0x0041.
        const auto byte = static_cast<unsigned char>(b[at + (little ? width - 1 - k : k)]);
        v = (v << 8) | byte;
    }
    return v;
}

} // namespace

bool ProgramText::HasWideMark(std::string_view bytes)
{
    return WideMark(bytes) != Wide::None;
}

std::string ProgramText::WideToUtf8(std::string_view b)
{
    const Wide mark = WideMark(b);
    if (mark == Wide::None)
        return std::string(b);
    const bool little = mark == Wide::Utf16Le || mark == Wide::Utf32Le;
    const size_t width = (mark == Wide::Utf32Le || mark == Wide::Utf32Be) ? 4 : 2;
    std::string out;
    out.reserve(b.size());
    size_t i = width; // past the mark
    while (i + width <= b.size()) {
        uint32_t cp = Unit(b, i, width, little);
        i += width;
        // A high surrogate joins the low one after it: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
        // 0x1F600. If no low one follows, just the high unit is consumed and the next is read on
        // its own.
        if (width == 2 && cp >= 0xD800 && cp <= 0xDBFF && i + 2 <= b.size()) {
            const uint32_t low = Unit(b, i, 2, little);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        Utf8::Append(out, cp);
    }
    if (i < b.size()) // a cut last unit
        Utf8::Append(out, 0xFFFD);
    return out;
}

std::string ProgramText::Decode(std::string_view bytes)
{
    // The converted text is UTF-8, in which the bytes FE and FF do not occur, so the second call
    // finds no wide mark and the recursion ends there.
    if (HasWideMark(bytes))
        return Decode(WideToUtf8(bytes));
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    std::string out;
    out.reserve(bytes.size());
    // Judged once for the whole text: a single invalid sequence makes every byte count as Latin-1.
    const bool utf8 = IsValidUtf8(bytes);
    for (size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        // A CR is dropped just before an LF; a lone CR stays in the text.
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            continue;
        const auto u = static_cast<unsigned char>(c);
        if (utf8 || u < 0x80) {
            out += c;
        } else {
            // A Latin-1 byte equals its code point and needs two UTF-8 bytes: E9 becomes C3 A9.
            out += static_cast<char>(0xC0 | (u >> 6));
            out += static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    return out;
}

ProgramText::Stamp ProgramText::LocalStamp(std::time_t now)
{
    std::tm tm{};
    localtime_r(&now, &tm);
    char time[16], date[16];
    std::strftime(time, sizeof time, "%H:%M:%S", &tm);
    std::strftime(date, sizeof date, "%Y-%m-%d", &tm);
    return {time, date};
}

std::string ProgramText::NewProgramHeader(const std::string& appName, std::time_t now)
{
    const Stamp stamp = LocalStamp(now);
    return TextCatalog::Fill(TextCatalog::Translate("(NC-Program created by %s)"), {appName}) + "\n" +
           TextCatalog::Fill(TextCatalog::Translate("(created %s on %s)"), {stamp.time, stamp.date}) + "\n%\n";
}
