#pragma once

#include <array>
#include <cstdint>
#include <string>

// One module alias of the name cache.
struct NameCacheEntry {
    std::array<uint8_t, 6> mac{};
    std::string alias;  // never empty, unique within the cache
    bool inUse = false; // the module was opened since the cache was read
};
