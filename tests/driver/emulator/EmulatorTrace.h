#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace emu {

// One JSON line of the emulator's trace for a position the module has
// reached: its tick, microseconds since start, reference, counts, the queue
// left behind it and the feed override (1024 = 100 %).
void TraceTarget(FILE* trace, const std::string& module, uint64_t tick, uint64_t timeUs, uint16_t ref,
                 const int32_t counts[6], size_t queue, int feedOverride);

} // namespace emu
