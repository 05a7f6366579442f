/*
 * Formats trace events as single JSON lines and appends them to a file the caller opens and
 * closes. Nothing is flushed here, and a null file turns tracing off.
 */
#include "EmulatorTrace.h"

namespace emu {

std::string HexBytes(const std::vector<uint8_t>& data)
{
    std::string hex;
    for (uint8_t b : data) {
        // Room for two digits and the terminator snprintf writes: 0x0a gives "0a", so the text is
        // twice as long as the data.
        char two[3];
        std::snprintf(two, sizeof two, "%02x", b);
        hex += two;
    }
    return hex;
}

void TraceTarget(FILE* trace, const std::string& module, uint64_t tick, uint64_t timeUs, uint16_t ref,
                 const int32_t counts[6], size_t queue, int feedOverride)
{
    if (trace == nullptr)
        return;
    std::fprintf(trace,
                 "{\"module\":\"%s\",\"event\":\"target\",\"tick\":%llu,\"t_us\":%llu,\"ref\":%u,"
                 "\"counts\":[%d,%d,%d,%d,%d,%d],\"queue\":%zu,\"override\":%d}\n",
                 module.c_str(), static_cast<unsigned long long>(tick), static_cast<unsigned long long>(timeUs), ref,
                 counts[0], counts[1], counts[2], counts[3], counts[4], counts[5], queue, feedOverride);
}

void TraceQueuedRecord(FILE* trace, const std::string& module, uint64_t tick, uint16_t ref, int type,
                       const std::vector<uint8_t>& data, const int32_t counts[6])
{
    if (trace == nullptr)
        return;
    // The temporary string from HexBytes lives until fprintf returns, so its c_str() stays valid
    // for the call; empty data prints as an empty string.
    std::fprintf(trace,
                 "{\"module\":\"%s\",\"event\":\"record\",\"tick\":%llu,\"ref\":%u,\"record\":%d,\"data\":\"%s\","
                 "\"counts\":[%d,%d,%d,%d,%d,%d]}\n",
                 module.c_str(), static_cast<unsigned long long>(tick), ref, type, HexBytes(data).c_str(), counts[0],
                 counts[1], counts[2], counts[3], counts[4], counts[5]);
}

} // namespace emu
