#include "EmulatorTrace.h"

namespace emu {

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

} // namespace emu
