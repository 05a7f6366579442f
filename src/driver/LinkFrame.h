#pragma once
// Wire format of the module link: the 20-byte header, module messages,
// identification texts and the small helpers around MACs and display texts.

#include <cstddef>
#include <cstdint>

namespace LinkFrame {
constexpr uint8_t kTypeHi = 0x15;
constexpr uint8_t kTypeLo = 0xB3;
constexpr uint16_t kEtherType = 0x15B3;
constexpr size_t kHeaderSize = 20;
constexpr size_t kMaxPayload = 256;
constexpr size_t kMaxRecords = 10;
constexpr uint16_t kEndcomLength = 0xFFFF;
constexpr uint16_t kScanLength = 0xFFFE;
constexpr uint8_t kIdentType = 255;
constexpr uint8_t kParReplyType = 23;
constexpr uint8_t kModbusType = 29;
constexpr uint8_t kUpdateType = 15;
constexpr size_t kMaxAxisCounts = 9;
constexpr size_t kMaxParValues = 8;

struct Header {
    uint8_t dst[6] = {};
    uint8_t src[6] = {};
    uint16_t llpLen = 0;
    uint16_t sn = 0;
    uint8_t an = 0;
    uint8_t ab = 0;
};

void WriteHeader(uint8_t* frame, const Header& h);
Header ReadHeader(const uint8_t* frame);
bool HasLinkType(const uint8_t* frame);
inline uint16_t Get16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t Get32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
inline void Put16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void Put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// What the receive path decides about a frame before it reaches a channel.
enum Verdict {
    FRAME_OK,
    FRAME_SHORT,        // shorter than the header
    FRAME_NOT_LINK,     // another EtherType
    FRAME_OWN_ECHO,     // sent by this adapter
    FRAME_FOREIGN_DEST, // not addressed to this adapter (broadcast only while scanning)
    FRAME_BAD_LENGTH,   // llpLen or hlpLen do not fit the bytes received
};
// n is the number of bytes received (padding included).
Verdict CheckModuleFrame(const uint8_t* frame, size_t n, const uint8_t ownMac[6], bool scanning);
const char* VerdictText(Verdict v);

// A module message behind the header. Valid only after ParseMessage
// returned true; the size rules of the status layout are the caller's.
struct Message {
    int llpLen = 0; // signed view of the length field
    uint8_t hlpLen = 0;
    uint8_t type = 0;
    const uint8_t* body = nullptr; // hlpLen bytes
    uint16_t bufGauge = 0;
    uint16_t refNum = 0;
    uint8_t flags = 0;
    uint32_t inputs = 0;
    int count = 0; // 32-bit values behind the status fields
    int32_t values[kMaxAxisCounts] = {};
};
// Reads the message of a module frame of n bytes; false when the lengths
// do not fit the bytes received or llpLen is below 2.
bool ParseMessage(const uint8_t* frame, size_t n, Message& out);
// Whether a module may send a message of this type: the identification, or
// the type of a record the host sends (a module answers with one of them).
bool IsKnownMessageType(uint8_t type);
// Status flag bits: moving, and the stops a module makes on its own.
constexpr uint8_t kFlagMoving = 0x01;
constexpr uint8_t kFlagsStopped = 0x02 | 0x04 | 0x08;

struct Identification {
    char name[260] = {};
    char hw[16] = {};
    char sw[16] = {};
    bool newerThan131 = false; // sw > "Sw V1.31"
    bool v135 = false;         // sw >= "Sw V1.35"
};
void ParseIdentification(const uint8_t* body, size_t n, Identification& out);
} // namespace LinkFrame

// The module handle: bytes 2 to 5 of the MAC, byte 2 least significant.
uint32_t MacToKey(const uint8_t mac[6]);
bool SameMacAddress(const uint8_t a[6], const uint8_t b[6]);
void FormatMacAddress(const uint8_t mac[6], char* text); // at least 18 bytes
void CopyMacAddress(const uint8_t from[6], uint8_t to[6]);
// Encodes at most 60 characters for a module display; out holds 61 bytes.
// Returns the number of characters written.
int FormatDisplayText(uint8_t* out, const char* text);
// Header trace line; repeat > 0 adds " rep=%d".
void TracePacket(const char* prefix, const uint8_t* frame, int repeat);
