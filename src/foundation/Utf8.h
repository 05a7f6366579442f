#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Writing code points as UTF-8.
class Utf8 {
public:
    // Appends the code point; surrogates and values past U+10FFFF become U+FFFD.
    static void Append(std::string& out, std::uint32_t codePoint);
    // Well-formed UTF-8: no overlong forms, surrogates or values past U+10FFFF.
    static bool IsValid(std::string_view bytes);
};
