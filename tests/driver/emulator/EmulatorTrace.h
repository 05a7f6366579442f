#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace emu {

// One JSON line of the emulator's trace for a position the module has
// reached: its tick, microseconds since start, reference, counts, the queue
// left behind it and the feed override (1024 = 100 %).
void TraceTarget(FILE* trace, const std::string& module, uint64_t tick, uint64_t timeUs, uint16_t ref,
                 const int32_t counts[6], size_t queue, int feedOverride);

// The bytes in hexadecimal, two lower-case digits each.
std::string HexBytes(const std::vector<uint8_t>& data);

// One JSON line for an output, outputs or PWM record the module has taken
// from its queue: its tick, reference, type (field "record"), data bytes in hexadecimal and
// the counts the axes stood at.
void TraceQueuedRecord(FILE* trace, const std::string& module, uint64_t tick, uint16_t ref, int type,
                       const std::vector<uint8_t>& data, const int32_t counts[6]);

} // namespace emu
