/*
 * Converts bytes to Base64 text and back, computes CRC-32 checksums and joins both into a
 * reversible scramble. Scramble adds a repeating 80-byte key to the text, appends the CRC-32 of
 * the shifted bytes and encodes the whole; Unscramble goes the other way and checks the CRC before
 * it takes the key off. The key and the CRC table are built on first use and only read afterwards,
 * so calls share no changing state.
 */
#include "foundation/encryptions.h"

#include <array>
#include <cstring>
#include <vector>

namespace {

const char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The stored key text; each byte is lowered by kKeyOffset to give the key.
const char kKeyText[] = "Qm7#vR2pLx9!eT4wZc8&Nh3*Ya6^Ks1%Bd5$Jf0@Gu7(Xo2)Pi9-Ml4+Er8=Wn3?Tb6<Vq1>Hy5;Cz0:";
constexpr unsigned char kKeyOffset = 0x1D;
// sizeof counts the terminating zero, hence the - 1. With a shorter text the loop in Key() would
// read past its end, as it runs to 80 regardless.
static_assert(sizeof(kKeyText) - 1 == 80, "the scramble key has 80 bytes");

const std::array<unsigned char, 80>& Key()
{
    // The initialisation of a local static runs once, even when several threads make the first
    // call together.
    static const std::array<unsigned char, 80> key = [] {
        std::array<unsigned char, 80> k{};
        for (size_t i = 0; i < k.size(); ++i)
            k[i] = static_cast<unsigned char>(static_cast<unsigned char>(kKeyText[i]) - kKeyOffset);
        return k;
    }();
    return key;
}

const std::array<uint32_t, 256>& CrcTable()
{
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            // Each round shifts out the lowest bit and, if it was 1, folds in the reflected CRC-32
            // polynomial. After eight rounds t[n] holds the effect of a whole byte, which lets
            // Crc32 take a byte per step.
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    return table;
}

// The inverse of kBase64Alphabet: 'a' gives 26, '0' gives 52, and a character outside the
// alphabet, '=' included, gives -1.
int Base64Value(char ch)
{
    if (ch >= 'A' && ch <= 'Z')
        return ch - 'A';
    if (ch >= 'a' && ch <= 'z')
        return ch - 'a' + 26;
    if (ch >= '0' && ch <= '9')
        return ch - '0' + 52;
    if (ch == '+')
        return 62;
    if (ch == '/')
        return 63;
    return -1;
}

} // namespace

bool encryptions::IsBase64Char(char ch)
{
    return Base64Value(ch) >= 0;
}

std::string encryptions::Base64Encode(const char* data, int length)
{
    std::string out;
    if (data == nullptr || length <= 0)
        return out;
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    // Each started group of 3 bytes takes 4 characters: 4 bytes need (4 + 2) / 3 * 4 = 8.
    out.reserve((static_cast<size_t>(length) + 2) / 3 * 4);
    int i = 0;
    // Packs 3 bytes into 24 bits, first byte highest, and cuts them into four 6-bit indexes: bytes
    // 1, 2, 3 give "AQID".
    for (; i + 2 < length; i += 3) {
        uint32_t v = (uint32_t(p[i]) << 16) | (uint32_t(p[i + 1]) << 8) | p[i + 2];
        out += kBase64Alphabet[(v >> 18) & 63];
        out += kBase64Alphabet[(v >> 12) & 63];
        out += kBase64Alphabet[(v >> 6) & 63];
        out += kBase64Alphabet[v & 63];
    }
    int rest = length - i;
    // One or two bytes are left; the missing ones count as zero bits and '=' fills the group. Byte
    // 1 alone gives "AQ==", bytes 1, 2 give "AQI=".
    if (rest > 0) {
        uint32_t v = uint32_t(p[i]) << 16;
        if (rest == 2)
            v |= uint32_t(p[i + 1]) << 8;
        out += kBase64Alphabet[(v >> 18) & 63];
        out += kBase64Alphabet[(v >> 12) & 63];
        out += rest == 2 ? kBase64Alphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

int encryptions::Base64Decode(char* out, const std::string& text)
{
    int written = 0;
    uint32_t group = 0;
    int count = 0;
    for (char ch : text) {
        int v = Base64Value(ch);
        if (v < 0)
            break; // '=' or any character outside the alphabet ends the data
        group = (group << 6) | static_cast<uint32_t>(v);
        if (++count == 4) {
            out[written++] = static_cast<char>((group >> 16) & 0xFF);
            out[written++] = static_cast<char>((group >> 8) & 0xFF);
            out[written++] = static_cast<char>(group & 0xFF);
            group = 0;
            count = 0;
        }
    }
    // Two leftover characters carry 12 bits, and the shift lines them up as in a full group: "AQ"
    // makes 16, shifted 0x10000, and so the byte 1. A single leftover character has too few bits
    // for a byte and is dropped.
    if (count == 2) {
        group <<= 12;
        out[written++] = static_cast<char>((group >> 16) & 0xFF);
    } else if (count == 3) {
        group <<= 6;
        out[written++] = static_cast<char>((group >> 16) & 0xFF);
        out[written++] = static_cast<char>((group >> 8) & 0xFF);
    }
    return written;
}

uint32_t encryptions::Crc32(uint32_t crc, const void* data, int length)
{
    const auto& table = CrcTable();
    const auto* p = static_cast<const unsigned char*>(data);
    // Inverting on entry and on return lets an earlier result be passed in again: the CRC of two
    // pieces in turn equals that of the joined data.
    crc = ~crc;
    for (int i = 0; i < length; ++i)
        crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

std::string encryptions::Scramble(const std::string& text)
{
    const auto& key = Key();
    // Unsigned bytes wrap at 256, so 250 + 10 becomes 4 and the subtraction in Unscramble gives
    // 250 again.
    std::vector<unsigned char> b(text.begin(), text.end());
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = static_cast<unsigned char>(b[i] + key[i % key.size()]);
    uint32_t s = Crc32(0, b.data(), static_cast<int>(b.size()));
    for (int k = 0; k < 4; ++k)
        b.push_back(static_cast<unsigned char>((s >> (8 * k)) & 0xFF));
    return Base64Encode(reinterpret_cast<const char*>(b.data()), static_cast<int>(b.size()));
}

std::string encryptions::Unscramble(const std::string& text)
{
    // Base64Decode checks no bounds, so the room comes from the text's length: 8 characters decode
    // to at most 6 bytes and get 9.
    std::vector<char> buf(text.size() * 3 / 4 + 3);
    const int m = Base64Decode(buf.data(), text);
    // The last 4 bytes are the checksum, so at least one text byte must precede them.
    if (m <= 4)
        return "LEN-Error";
    const auto* b = reinterpret_cast<unsigned char*>(buf.data());
    const int n = m - 4;
    uint32_t stored =
        uint32_t(b[n]) | (uint32_t(b[n + 1]) << 8) | (uint32_t(b[n + 2]) << 16) | (uint32_t(b[n + 3]) << 24);
    if (stored != Crc32(0, b, n))
        return "CRC-Error";
    const auto& key = Key();
    std::string out;
    out.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        char c = static_cast<char>(static_cast<unsigned char>(b[i] - key[static_cast<size_t>(i) % key.size()]));
        if (c == '\0')
            break;
        out += c;
    }
    return out;
}
