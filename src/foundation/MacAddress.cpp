/*
 * Holds a six-byte Ethernet address with a flag telling whether the bytes count, and converts it
 * to and from text. Set and a successful Parse raise the flag, Clear and a failed Parse lower it,
 * and ToString and the comparison go by it.
 */
#include "foundation/MacAddress.h"

#include "foundation/NumberText.h"

#include <cstdio>
#include <cstring>

void MacAddress::Clear()
{
    std::memset(addr, 0, sizeof addr);
    valid = 0;
}

void MacAddress::Set(const uint8_t* bytes)
{
    std::memcpy(addr, bytes, sizeof addr);
    valid = 1;
}

void MacAddress::CopyTo(uint8_t* out) const
{
    std::memcpy(out, addr, sizeof addr);
}

std::string MacAddress::ToString() const
{
    if (!valid)
        return "XX:XX:XX:XX:XX:XX";
    char buf[18];
    std::snprintf(buf, sizeof buf, "%02X:%02X:%02X:%02X:%02X:%02X", addr[0], addr[1], addr[2], addr[3], addr[4],
                  addr[5]);
    return buf;
}

bool MacAddress::Parse(std::string_view text)
{
    // Six pairs and five colons make 17 characters, so the indices used below, at most 16, stay
    // inside the text.
    valid = text.size() == 17;
    if (!valid)
        return false;
    for (int i = 0; i < 6; ++i) {
        // Exactly two hex digits: no sign, blank or "0x" prefix slips through.
        const int hi = Utils::HexDigitValue(text[3 * i]);
        const int lo = Utils::HexDigitValue(text[3 * i + 1]);
        if (hi < 0 || lo < 0 || (i < 5 && text[3 * i + 2] != ':')) {
            valid = 0;
            return false;
        }
        addr[i] = static_cast<uint8_t>(hi * 16 + lo);
    }
    return true;
}

bool MacAddress::operator==(const MacAddress& o) const
{
    // An invalid address is therefore unequal even to itself.
    return valid && o.valid && std::memcmp(addr, o.addr, sizeof addr) == 0;
}
