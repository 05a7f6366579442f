#pragma once

#include <cstdint>
#include <cstring>

// The first CR or LF in [p, end), or end. Eight bytes at a time: a line is
// short, and one scan for both ends of a line beats a call per character.
inline const char* FindLineBreak(const char* p, const char* end)
{
    constexpr uint64_t Ones = 0x0101010101010101u;
    constexpr uint64_t HighBits = 0x8080808080808080u;
    for (; end - p >= 8; p += 8) {
        uint64_t word;
        std::memcpy(&word, p, sizeof word);
        // Non-zero when a byte is below 0x0E: a CR, an LF, or another control such as a tab.
        if (((word - Ones * 0x0E) & ~word & HighBits) == 0)
            continue;
        for (int i = 0; i < 8; ++i)
            if (p[i] == '\r' || p[i] == '\n')
                return p + i;
    }
    for (; p < end; ++p)
        if (*p == '\r' || *p == '\n')
            return p;
    return end;
}
