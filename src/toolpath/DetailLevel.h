#pragma once

#include <cstdint>
#include <string>

// The short-move distance that keeps the preview of a program file of a
// given size manageable.
class DetailLevel {
public:
    static double ForFileSize(uint64_t bytes);
    // 0.03 when the file cannot be read.
    static double ForFile(const std::string& path);
};
