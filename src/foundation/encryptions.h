#pragma once
// Small text protection: Base64, CRC-32 and a keyed scramble with a CRC-32 trailer.
// The scramble keeps stored values from being read or edited at a glance; it is no
// protection against an attacker (the key is a constant of the program).

#include <cstdint>
#include <string>

class encryptions {
public:
    virtual ~encryptions() = default;

    // Standard Base64 (RFC 4648) with '=' fill, no line breaks.
    static std::string Base64Encode(const char* data, int length);
    // Decodes until the first '=' or non-alphabet character; a final group of 2 or 3
    // characters gives 1 or 2 bytes. `out` needs room for 3/4 of the text's length.
    // Returns the number of bytes written.
    static int Base64Decode(char* out, const std::string& text);
    // Reflected CRC-32 of IEEE 802.3 continuing from `crc` (0 starts a new checksum).
    static uint32_t Crc32(uint32_t crc, const void* data, int length);
    static bool IsBase64Char(char ch);

    // Base64 of the keyed bytes of the UTF-8 text followed by their CRC-32 (LSB first).
    static std::string Scramble(const std::string& text);
    // The text back; "LEN-Error" when the payload has 4 bytes or fewer, "CRC-Error"
    // when the checksum does not match.
    static std::string Unscramble(const std::string& text);
};
