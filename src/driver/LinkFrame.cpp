/*
 * Builds and checks the link's frames and turns their bytes into structures. CheckModuleFrame
 * judges a received frame by size, type, addresses and lengths, in that order; ParseMessage
 * repeats the size and length checks before it reads, so it does not depend on that verdict.
 * Numeric fields are stored low byte first, except the EtherType, whose high byte comes first. No
 * state is kept between calls.
 */
#include "driver/LinkFrame.h"

#include "driver/LinkLog.h"

#include <cstdio>
#include <cstring>

namespace LinkFrame {

void WriteHeader(uint8_t* f, const Header& h)
{
    std::memcpy(f, h.dst, 6);
    std::memcpy(f + 6, h.src, 6);
    f[12] = kTypeHi;
    f[13] = kTypeLo;
    Put16(f + 14, h.llpLen);
    Put16(f + 16, h.sn);
    f[18] = h.an;
    f[19] = h.ab;
}

Header ReadHeader(const uint8_t* f)
{
    Header h;
    std::memcpy(h.dst, f, 6);
    std::memcpy(h.src, f + 6, 6);
    h.llpLen = Get16(f + 14);
    h.sn = Get16(f + 16);
    h.an = f[18];
    h.ab = f[19];
    return h;
}

bool HasLinkType(const uint8_t* f)
{
    return f[12] == kTypeHi && f[13] == kTypeLo;
}

static bool LengthsFit(const uint8_t* f, size_t n)
{
    // Read as signed, kEndcomLength and kScanLength become -1 and -2, so such frames pass as
    // having no message.
    const int llp = static_cast<int16_t>(Get16(f + 14));
    if (llp < 2)
        return true; // no message; the channel ignores it
    if (kHeaderSize + static_cast<size_t>(llp) > n)
        return false;
    // The checks above ensure that f[20] was received. The 2 covers the length and type bytes:
    // hlpLen 8 needs llpLen of at least 10, and so a frame of at least 30 bytes.
    return static_cast<size_t>(f[20]) + 2 <= static_cast<size_t>(llp);
}

Verdict CheckModuleFrame(const uint8_t* f, size_t n, const uint8_t ownMac[6], bool scanning)
{
    if (!f || n < kHeaderSize)
        return FRAME_SHORT;
    if (!HasLinkType(f))
        return FRAME_NOT_LINK;
    // Tested before the destination, so that a broadcast sent by this adapter counts as an echo
    // and is not accepted while scanning.
    if (std::memcmp(f + 6, ownMac, 6) == 0)
        return FRAME_OWN_ECHO;
    static const uint8_t bcast[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    if (std::memcmp(f, ownMac, 6) != 0 && !(scanning && std::memcmp(f, bcast, 6) == 0))
        return FRAME_FOREIGN_DEST;
    if (!LengthsFit(f, n))
        return FRAME_BAD_LENGTH;
    return FRAME_OK;
}

const char* VerdictText(Verdict v)
{
    switch (v) {
    case FRAME_OK:
        return "ok";
    case FRAME_SHORT:
        return "short frame";
    case FRAME_NOT_LINK:
        return "foreign EtherType";
    case FRAME_OWN_ECHO:
        return "own echo";
    case FRAME_FOREIGN_DEST:
        return "foreign destination";
    case FRAME_BAD_LENGTH:
        return "length mismatch";
    }
    return "?";
}

bool ParseMessage(const uint8_t* f, size_t n, Message& m)
{
    m = Message{};
    if (!f || n < kHeaderSize)
        return false;
    m.llpLen = static_cast<int16_t>(Get16(f + 14));
    if (m.llpLen < 2 || !LengthsFit(f, n))
        return false;
    m.hlpLen = f[20];
    m.type = f[21];
    // Points into the caller's frame, not to a copy, so the frame must outlive the message.
    m.body = f + 22;
    // The status fields take exactly 8 bytes, 22 to 29. In a shorter message they stay zero and
    // only type, lengths and body are filled.
    if (m.hlpLen >= 8) {
        m.bufGauge = Get16(f + 22);
        m.refNum = Get16(f + 24);
        m.flags = f[26];
        m.inputs =
            static_cast<uint32_t>(f[27]) | (static_cast<uint32_t>(f[28]) << 8) | (static_cast<uint32_t>(f[29]) << 16);
        // Only whole values count, and leftover bytes are ignored: hlpLen 32 gives 6 values, while
        // 255 gives 61, which is cut to the 9 that values can hold.
        int count = (m.hlpLen - 8) / 4;
        if (count > static_cast<int>(kMaxAxisCounts))
            count = kMaxAxisCounts;
        m.count = count;
        for (int i = 0; i < count; ++i)
            m.values[i] = static_cast<int32_t>(Get32(f + 30 + 4 * i));
    }
    return true;
}

bool IsKnownMessageType(uint8_t type)
{
    // Types 7, 8, 18, 19 and 21 are never sent, nothing from 30 to 254.
    return type <= 6 || (type >= 9 && type <= 17) || type == 20 || (type >= 22 && type <= 29) || type == kIdentType;
}

// Cuts text that is too long so that the terminator still fits; cap must be at least 1.
static void CopyText(char* to, size_t cap, const char* from, size_t n)
{
    if (n >= cap)
        n = cap - 1;
    std::memcpy(to, from, n);
    to[n] = 0;
}

void ParseIdentification(const uint8_t* body, size_t n, Identification& out)
{
    out = Identification{};
    char text[257];
    if (n > 256)
        n = 256;
    std::memcpy(text, body, n);
    text[n] = 0;
    // The text ends at the first zero byte or after n bytes, since the body itself need not be
    // terminated.
    const size_t len = std::strlen(text);
    const char* nl1 = static_cast<const char*>(std::memchr(text, '\n', len));
    const char* nl2 = nl1 ? static_cast<const char*>(std::memchr(nl1 + 1, '\n', len - (nl1 + 1 - text))) : nullptr;
    CopyText(out.name, sizeof out.name, text, nl1 ? static_cast<size_t>(nl1 - text) : len);
    // Both line breaks are needed. With fewer, hw and sw stay empty and both version flags come
    // out false.
    if (nl1 && nl2) {
        CopyText(out.hw, sizeof out.hw, nl1 + 1, static_cast<size_t>(nl2 - nl1 - 1));
        CopyText(out.sw, sizeof out.sw, nl2 + 1, std::strlen(nl2 + 1));
    }
    // Compares as text, not as numbers: "Sw V1.32" sets newerThan131 but not v135.
    out.newerThan131 = std::strcmp(out.sw, "Sw V1.31") > 0;
    out.v135 = std::strcmp(out.sw, "Sw V1.35") >= 0;
}

} // namespace LinkFrame

// Bytes 0 and 1 are left out, so addresses that differ only there share a key. Bytes 2 to 5 of
// 0x22, 0x33, 0x44 and 0x55 give 0x55443322.
uint32_t MacToKey(const uint8_t mac[6])
{
    return static_cast<uint32_t>(mac[2]) | (static_cast<uint32_t>(mac[3]) << 8) |
           (static_cast<uint32_t>(mac[4]) << 16) | (static_cast<uint32_t>(mac[5]) << 24);
}

bool SameMacAddress(const uint8_t a[6], const uint8_t b[6])
{
    return std::memcmp(a, b, 6) == 0;
}

void FormatMacAddress(const uint8_t m[6], char* text)
{
    std::snprintf(text, 18, "%02X:%02X:%02X:%02X:%02X:%02X", m[0], m[1], m[2], m[3], m[4], m[5]);
}

void CopyMacAddress(const uint8_t from[6], uint8_t to[6])
{
    std::memcpy(to, from, 6);
}

int FormatDisplayText(uint8_t* out, const char* text)
{
    static const uint8_t table[96] = {
        0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF,
        0xDF, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF,
        0x41, 0x41, 0x41, 0xEA, 0x8E, 0x8F, 0x92, 0x80, 0x45, 0x90, 0x45, 0x45, 0x49, 0x49, 0x49, 0x49,
        0x44, 0x9C, 0x4F, 0x4F, 0x4F, 0xEC, 0x99, 0xF7, 0xEE, 0x55, 0x55, 0x55, 0x9A, 0x59, 0x1C, 0xE7,
        0x85, 0xE0, 0x83, 0xEB, 0x84, 0x86, 0x91, 0x87, 0x8A, 0x82, 0x88, 0x89, 0x8D, 0xE1, 0x8C, 0x8B,
        0xA1, 0x9B, 0x95, 0xE2, 0x93, 0xED, 0x94, 0xF8, 0xEF, 0x97, 0xE3, 0x96, 0x81, 0x79, 0x1C, 0x98,
    };
    int i = 0;
    if (text) {
        for (; i < 60 && text[i]; ++i) {
            const uint8_t c = static_cast<uint8_t>(text[i]);
            // Codes below 160 pass unchanged; the 96 table entries cover 160 to 255, so the index
            // cannot leave the table.
            out[i] = c < 160 ? c : table[c - 160];
        }
    }
    out[i] = 0;
    return i;
}

// Reads the full 20-byte header without a length check, so the caller must have one. len is
// printed unsigned: kScanLength shows as 65534.
void TracePacket(const char* prefix, const uint8_t* f, int repeat)
{
    char src[18], dst[18];
    FormatMacAddress(f + 6, src);
    FormatMacAddress(f, dst);
    const LinkFrame::Header h = LinkFrame::ReadHeader(f);
    if (repeat > 0)
        LinkLog(LINK_DETAIL, "%s %s->%s len=%d sn=%04X an=%02X ab=%02X rep=%d", prefix, src, dst, h.llpLen, h.sn, h.an,
                h.ab, repeat);
    else
        LinkLog(LINK_DETAIL, "%s %s->%s len=%d sn=%04X an=%02X ab=%02X", prefix, src, dst, h.llpLen, h.sn, h.an, h.ab);
}
