#pragma once

#include <cstdint>
#include <vector>

// One window image ready for the relay: its screen rectangle and the
// window-image payload (head and LZ4 block) as the relay sends it.
struct RelayImage {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> payload;
};
