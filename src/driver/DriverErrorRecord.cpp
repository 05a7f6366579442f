#include "driver/DriverErrorRecord.h"

#include <cstring>
#include <ctime>

namespace
{
constexpr size_t kErrorCounterWord = 120 / 4;
}

void SetError(DriverErrorRecord& record, int number, int module, const char* text, uint32_t* counters)
{
    if (counters != nullptr)
        ++counters[kErrorCounterWord];
    record.time = static_cast<uint32_t>(std::time(nullptr));
    record.number = number;
    record.module = module;
    std::memset(record.text, 0, sizeof(record.text));
    if (text != nullptr)
        std::strncpy(record.text, text, sizeof(record.text) - 1);
}

const char* DriverErrorText(int number)
{
    switch (number)
    {
    case DRV_NO_ERROR: return "no error";
    case DRV_MODULE_NOT_FOUND: return "module not found";
    case DRV_RANGE_ERROR: return "range or parameter error";
    case DRV_NO_REPLY: return "no reply from module";
    case DRV_NO_ADAPTER: return "pcap: unable to open network device list";
    case DRV_THREAD_FAILED: return "pthread_create() failed";
    default: return "unknown error number";
    }
}
