#pragma once

#include <cstdint>
#include <string>

// Writing code points as UTF-8.
class Utf8 {
public:
    // Appends the code point; surrogates and values past U+10FFFF become U+FFFD.
    static void Append(std::string& out, std::uint32_t codePoint);
};
