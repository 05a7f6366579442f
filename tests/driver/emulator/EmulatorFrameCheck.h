#pragma once
// What a module refuses to execute: a host frame that cannot be right as it
// arrived (the link has no checksum of its own, so a flipped bit that got
// past the cards would otherwise be run). A refused frame counts as never
// received: the host sends it again, and a frame that stays wrong is never
// run.

#include "EmulatorCodec.h"

#include <cstdint>
#include <vector>

namespace emu {

// Highest position step of one axis in one tick: the highest step rate a
// module drives (1.6 MHz) over one 5 ms tick.
constexpr int32_t kDefaultMaxStep = 8000;

// Why the frame cannot be right whatever came before it (nullptr when it
// can): acknowledge bits other than the host's, or records the host never
// sends in that form (unknown type, wrong length, too many).
const char* RefusedHostFrame(const HostFrame& f, const std::vector<Record>& records);

// Why the frame's position records would move an axis by more than maxStep
// counts in one tick, starting from the queue's last targets (nullptr when
// none would). counts are where the axes stand, where a stop or clear puts
// the next targets.
const char* RefusedStep(const std::vector<Record>& records, const int32_t targets[6], const int32_t counts[6],
                        int32_t maxStep);

} // namespace emu
