#pragma once

#include <cstdint>

// The linear congruential generator of the Windows C runtime (srand/rand):
// modules check the key block against this sequence, so glibc's rand will not do.
class CRuntimeRandom {
public:
    explicit CRuntimeRandom(uint32_t seed) : m_state(seed) {}

    // Next value, 0..32767.
    int Next();

private:
    uint32_t m_state;
};
