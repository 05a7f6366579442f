/*
 * Converts between the link's raw bytes and the emulator's structures. A host frame is read in two
 * steps: DecodeHostFrame checks the header and copies out the payload, then SplitRecords cuts that
 * payload into typed records. EncodeModuleFrame builds the other direction, with a single block in
 * place of a record list. Header numbers are low byte first, except the EtherType.
 */
#include "EmulatorCodec.h"

#include <cstdio>
#include <cstring>

namespace emu {

bool DecodeHostFrame(const uint8_t* b, size_t n, HostFrame& f)
{
    if (n < 20 || b[12] != 0x15 || b[13] != 0xB3)
        return false;
    std::memcpy(f.dst, b, 6);
    std::memcpy(f.src, b + 6, 6);
    f.length = Rd16(b + 14);
    f.sn = Rd16(b + 16);
    f.an = b[18];
    f.ab = b[19];
    f.payload.clear();
    // These two values are markers, not sizes, so they must be accepted before the limit of 256
    // below would reject them.
    if (f.length == 0xFFFF || f.length == 0xFFFE)
        return true;
    // Bytes beyond the stated length are ignored, so a padded 60-byte frame with length 5 yields 5
    // payload bytes.
    if (f.length > 256 || 20u + f.length > n)
        return false;
    f.payload.assign(b + 20, b + 20 + f.length);
    return true;
}

bool SplitRecords(const std::vector<uint8_t>& p, std::vector<Record>& out)
{
    out.clear();
    size_t i = 0;
    while (i < p.size()) {
        if (i + 2 > p.size())
            return false;
        const size_t len = p[i + 1];
        if (i + 2 + len > p.size())
            return false;
        out.push_back(Record{p[i], std::vector<uint8_t>(p.begin() + i + 2, p.begin() + i + 2 + len)});
        i += 2 + len;
    }
    return true;
}

std::vector<uint8_t> EncodeModuleFrame(const uint8_t dst[6], const uint8_t src[6], uint16_t sn, uint8_t an, uint8_t ab,
                                       uint8_t type, const std::vector<uint8_t>& body)
{
    std::vector<uint8_t> f(12);
    std::memcpy(f.data(), dst, 6);
    std::memcpy(f.data() + 6, src, 6);
    f.push_back(0x15);
    f.push_back(0xB3);
    Wr16(f, static_cast<uint16_t>(2 + body.size()));
    Wr16(f, sn);
    f.push_back(an);
    f.push_back(ab);
    f.push_back(static_cast<uint8_t>(body.size()));
    f.push_back(type);
    f.insert(f.end(), body.begin(), body.end());
    return f;
}

std::string Hex(const std::vector<uint8_t>& v)
{
    std::string s;
    char b[3];
    for (uint8_t x : v) {
        std::snprintf(b, sizeof b, "%02x", x);
        s += b;
    }
    return s;
}

std::string MacText(const uint8_t m[6])
{
    char b[18];
    std::snprintf(b, sizeof b, "%02X:%02X:%02X:%02X:%02X:%02X", m[0], m[1], m[2], m[3], m[4], m[5]);
    return b;
}

} // namespace emu
