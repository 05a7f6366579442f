#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The first CR or LF in [p, end), or end. Many bytes at a time: a line is
// short, and one scan for both ends of a line beats a call per character.
inline const char* FindLineBreak(const char* p, const char* end)
{
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    for (; end - p >= 16; p += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const auto found = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf))));
        if (found != 0)
            return p + std::countr_zero(found);
    }
#endif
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

// Calls found with every CR and LF in [p, end), in order: for a scan of many
// lines at once, without a call of FindLineBreak per line.
template <class Found> inline void ForEachLineBreak(const char* p, const char* end, Found&& found)
{
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    for (; end - p >= 16; p += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        auto breaks = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf))));
        for (; breaks != 0; breaks &= breaks - 1)
            found(p + std::countr_zero(breaks));
    }
#endif
    for (; p < end; ++p)
        if (*p == '\r' || *p == '\n')
            found(p);
}
