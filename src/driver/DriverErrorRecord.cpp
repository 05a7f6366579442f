#include "driver/DriverErrorRecord.h"

#include "driver/LinkLog.h"

#include <cstring>
#include <ctime>

void SetError(DriverErrorRecord& record, int number, int module, const char* text)
{
    LinkCounters::Increment(CNT_ERRORS);
    record.time = static_cast<uint32_t>(std::time(nullptr));
    record.number = number;
    record.module = module;
    std::memset(record.detail, 0, sizeof(record.detail));
    if (text != nullptr)
        std::strncpy(record.detail, text, sizeof(record.detail) - 1);
    LinkLog(LINK_WARN, "SetError n=%d Mod=%d %s", number, module, record.detail);
}

const char* DriverErrorText(int number)
{
    switch (number) {
    case DRV_NO_ERROR:
        return "no error";
    case DRV_MODULE_NOT_FOUND:
        return "module not found";
    case DRV_RANGE_ERROR:
        return "range or parameter error";
    case DRV_NO_REPLY:
        return "no reply from module";
    case DRV_NO_ADAPTER:
        return "pcap: unable to open network device list";
    case DRV_THREAD_FAILED:
        return "pthread_create() failed";
    default:
        return "unknown error number";
    }
}
