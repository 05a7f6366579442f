#pragma once
// The emulator's own reading of the link's frames (kept apart from the host
// code on purpose).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace emu {

inline uint16_t Rd16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] + 256 * p[1]);
}
inline uint32_t Rd32(const uint8_t* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline void Wr16(std::vector<uint8_t>& v, uint16_t x)
{
    v.push_back(x & 0xFF);
    v.push_back(x >> 8);
}
inline void Wr32(std::vector<uint8_t>& v, uint32_t x)
{
    for (int i = 0; i < 4; ++i)
        v.push_back((x >> (8 * i)) & 0xFF);
}

struct HostFrame {
    uint8_t dst[6], src[6];
    uint16_t length; // 0xFFFF end of connection, 0xFFFE scan
    uint16_t sn;
    uint8_t an, ab;
    std::vector<uint8_t> payload;
};

// False when the bytes are not a frame of the link.
bool DecodeHostFrame(const uint8_t* b, size_t n, HostFrame& out);

struct Record {
    uint8_t type;
    std::vector<uint8_t> data;
};
// Splits a payload into records; false when a record runs past the end.
bool SplitRecords(const std::vector<uint8_t>& payload, std::vector<Record>& out);

// A module frame: header, then length byte, type and body.
std::vector<uint8_t> EncodeModuleFrame(const uint8_t dst[6], const uint8_t src[6], uint16_t sn, uint8_t an, uint8_t ab,
                                       uint8_t type, const std::vector<uint8_t>& body);

std::string Hex(const std::vector<uint8_t>& v);
std::string MacText(const uint8_t m[6]);

} // namespace emu
