/*
 * Turns the relay's messages into little-endian bytes and back. Going out, WindowBlob and
 * EncodeFile pack their data with LZ4 behind a small head, and EncodeHeader makes the frame header
 * for a payload. Coming in, DecodeHeader checks the frame first, then the decoder for the payload
 * reads its fields. The decoders return nullopt for input that fails a check, so a caller never
 * sees a half-filled result. The functions keep no state between calls.
 */
#include "support/RelayProtocol.h"

#include <lz4.h>

#include <nlohmann/json.hpp>

#include <cstring>

namespace {

constexpr uint8_t MagicByte = 0xB2;
constexpr uint16_t Version = 1;
// Microseconds from 1601-01-01 to 1970-01-01.
constexpr uint64_t EpochOffset1601 = 11644473600ull * 1000000ull;

// Stored byte by byte, so the result does not depend on the host's byte order: 0x1234 becomes 34
// 12.
void Put16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void Put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

void Put64(uint8_t* p, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint16_t Get16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// Each byte is widened to unsigned before its shift; as a plain int, a top byte of 0x80 or more
// would not fit after a shift by 24.
uint32_t Get32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

uint64_t Get64(const uint8_t* p)
{
    return static_cast<uint64_t>(Get32(p)) | (static_cast<uint64_t>(Get32(p + 4)) << 32);
}

// The buffer starts at LZ4's worst-case size, so incompressible data still fits, and is then cut
// to what was written. An empty result means that LZ4 failed.
std::vector<uint8_t> Pack(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> packed(static_cast<size_t>(LZ4_compressBound(static_cast<int>(size))));
    const int n = LZ4_compress_default(reinterpret_cast<const char*>(data), reinterpret_cast<char*>(packed.data()),
                                       static_cast<int>(size), static_cast<int>(packed.size()));
    packed.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return packed;
}

} // namespace

// Layout by offset: magic 0, version 4, type 6, length 8, sequence 12, time 16, which ends at byte
// 24. DecodeHeader must read the same offsets.
std::array<uint8_t, RelayProtocol::HeaderSize> RelayProtocol::EncodeHeader(uint16_t type, uint32_t length,
                                                                           uint32_t sequence, uint64_t time)
{
    std::array<uint8_t, HeaderSize> h{};
    std::memset(h.data(), MagicByte, 4);
    Put16(h.data() + 4, Version);
    Put16(h.data() + 6, type);
    Put32(h.data() + 8, length);
    Put32(h.data() + 12, sequence);
    Put64(h.data() + 16, time);
    return h;
}

// There is no size argument: the caller must have HeaderSize bytes ready at the pointer.
std::optional<RelayProtocol::Header> RelayProtocol::DecodeHeader(const uint8_t* bytes)
{
    for (int i = 0; i < 4; ++i)
        if (bytes[i] != MagicByte)
            return std::nullopt;
    if (Get16(bytes + 4) != Version)
        return std::nullopt;
    Header h;
    h.type = Get16(bytes + 6);
    h.length = Get32(bytes + 8);
    // A length that gets past this point is at most 64 MiB, whatever the type; MaxInboundPayload
    // gives the tighter limit per type.
    if (h.length > MaxPayload)
        return std::nullopt;
    h.sequence = Get32(bytes + 12);
    h.time = Get64(bytes + 16);
    return h;
}

uint32_t RelayProtocol::MaxInboundPayload(uint16_t type)
{
    constexpr uint32_t SmallPayload = 4096;
    // For a file this is 12 + 255 + 52634419 = 52634686 bytes, which stays below MaxPayload. The
    // last term is 52428800 + 52428800 / 255 + 16, LZ4's worst case.
    if (type == MsgFileToClient)
        return static_cast<uint32_t>(FileHeaderSize + MaxNameLength + LZ4_COMPRESSBOUND(MaxFileSize));
    return SmallPayload;
}

// One second after the Unix epoch, 1000000, gives 11644473601000000. Times before 1970 also come
// out right down to 1601, because the unsigned sum wraps.
uint64_t RelayProtocol::TimeSince1601(int64_t unixMicros)
{
    return EpochOffset1601 + static_cast<uint64_t>(unixMicros);
}

// Token "ab" and machine "m1" give {"role":"client","token":"ab","machine_id":"m1"}. With the
// replace handler, invalid UTF-8 becomes the replacement character; dump would otherwise throw.
std::string RelayProtocol::HelloText(const std::string& token, const std::string& machineId)
{
    // Member order matters to the relay: built by hand, each value escaped as JSON.
    std::string text = "{\"role\":\"client\",\"token\":" +
                       nlohmann::json(token).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (!machineId.empty())
        text += ",\"machine_id\":" +
                nlohmann::json(machineId).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return text + "}";
}

std::vector<uint8_t> RelayProtocol::WindowBlob(int32_t x, int32_t y, int32_t width, int32_t height, const uint8_t* rgb)
{
    // Widened before multiplying, so the product is not limited to 32 bits. A width or height of
    // zero or less counts as no pixels, and rgb is then not read for any.
    const size_t pixels = width > 0 && height > 0 ? static_cast<size_t>(width) * static_cast<size_t>(height) * 3 : 0;
    const std::vector<uint8_t> packed = Pack(rgb, pixels);
    // The head is two single bytes and five 32-bit fields, 2 + 5 * 4 = 22 bytes, followed by the
    // LZ4 block.
    std::vector<uint8_t> blob(WindowHeaderSize + packed.size());
    blob[0] = 1;
    blob[1] = 0;
    Put32(&blob[2], static_cast<uint32_t>(x));
    Put32(&blob[6], static_cast<uint32_t>(y));
    Put32(&blob[10], static_cast<uint32_t>(width));
    Put32(&blob[14], static_cast<uint32_t>(height));
    Put32(&blob[18], static_cast<uint32_t>(packed.size()));
    std::memcpy(blob.data() + WindowHeaderSize, packed.data(), packed.size());
    return blob;
}

std::optional<RelayProtocol::InputEvent> RelayProtocol::DecodeInputEvent(const uint8_t* payload, size_t size)
{
    // A longer payload is accepted and its extra bytes are ignored. Bytes 2, 3 and 24 to 26 are
    // required but not read.
    if (size < InputEventSize)
        return std::nullopt;
    InputEvent e;
    e.kind = payload[0];
    e.button = payload[1];
    e.x = static_cast<int32_t>(Get32(payload + 4));
    e.y = static_cast<int32_t>(Get32(payload + 8));
    e.wheel = static_cast<int32_t>(Get32(payload + 12));
    e.key = Get32(payload + 16);
    // Lower-case letters move to the upper-case codes: 97 becomes 65 and 122 becomes 90.
    if (e.key >= 97 && e.key <= 122)
        e.key -= 32;
    e.character = Get32(payload + 20);
    return e;
}

std::optional<std::string> RelayProtocol::CleanFileName(const std::string& name)
{
    // Both separators count on every platform, so "C:\tmp/a.txt" gives "a.txt". A name ending in a
    // separator gives an empty string, which is returned as valid.
    const size_t slash = name.find_last_of("/\\");
    std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
    if (last == "." || last == ".." || last.size() > MaxNameLength)
        return std::nullopt;
    // Read as unsigned char, so that UTF-8 bytes from 0x80 up do not turn negative and pass for
    // control characters.
    for (unsigned char c : last)
        if (c < 0x20 || c == 0x7f)
            return std::nullopt;
    return last;
}

std::optional<std::vector<uint8_t>> RelayProtocol::EncodeFile(const std::string& name, const std::vector<uint8_t>& data)
{
    if (data.empty() || data.size() > MaxFileSize)
        return std::nullopt;
    const std::optional<std::string> clean = CleanFileName(name);
    if (!clean)
        return std::nullopt;
    const std::vector<uint8_t> packed = Pack(data.data(), data.size());
    if (packed.empty())
        return std::nullopt;
    // Order: data size, packed size, name length, name, packed data. The name has no terminator;
    // DecodeFile finds the block through the name length.
    std::vector<uint8_t> payload(FileHeaderSize + clean->size() + packed.size());
    Put32(&payload[0], static_cast<uint32_t>(data.size()));
    Put32(&payload[4], static_cast<uint32_t>(packed.size()));
    Put32(&payload[8], static_cast<uint32_t>(clean->size()));
    std::memcpy(payload.data() + FileHeaderSize, clean->data(), clean->size());
    std::memcpy(payload.data() + FileHeaderSize + clean->size(), packed.data(), packed.size());
    return payload;
}

std::optional<std::string> RelayProtocol::DecodeFileName(const uint8_t* payload, size_t size)
{
    if (size < FileHeaderSize)
        return std::nullopt;
    const uint32_t fileSize = Get32(payload);
    const uint32_t packedSize = Get32(payload + 4);
    const uint32_t nameLength = Get32(payload + 8);
    // The file size is tested before it goes to LZ4_compressBound as an int. A 1000-byte file may
    // announce at most 1000 + 3 + 16 = 1019 packed bytes.
    if (fileSize == 0 || packedSize == 0 || fileSize > MaxFileSize ||
        packedSize > static_cast<uint32_t>(LZ4_compressBound(static_cast<int>(fileSize))) || nameLength > MaxNameLength)
        return std::nullopt;
    // 64-bit sum: the three fields cannot overflow it.
    if (uint64_t{FileHeaderSize} + nameLength + packedSize > size)
        return std::nullopt;
    return CleanFileName(std::string(reinterpret_cast<const char*>(payload + FileHeaderSize), nameLength));
}

std::optional<RelayProtocol::File> RelayProtocol::DecodeFile(const uint8_t* payload, size_t size)
{
    // This call also proves that the three fields read again below are in range and that name and
    // block lie inside the payload; the pointer sums and int casts rely on it.
    const std::optional<std::string> name = DecodeFileName(payload, size);
    if (!name)
        return std::nullopt;
    const uint32_t fileSize = Get32(payload);
    const uint32_t packedSize = Get32(payload + 4);
    const uint32_t nameLength = Get32(payload + 8);
    File file;
    file.name = *name;
    file.data.resize(fileSize);
    const int n = LZ4_decompress_safe(reinterpret_cast<const char*>(payload + FileHeaderSize + nameLength),
                                      reinterpret_cast<char*>(file.data.data()), static_cast<int>(packedSize),
                                      static_cast<int>(fileSize));
    // LZ4 gives a negative number for a malformed block. A block that unpacks to fewer bytes is
    // refused too, or the rest of the buffer would pass as zeros.
    if (n < 0 || static_cast<uint32_t>(n) != fileSize)
        return std::nullopt;
    return file;
}
