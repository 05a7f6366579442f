/*
 * Fills a caller's error record and turns error numbers into fixed texts. Recording also raises
 * the shared error counter and writes a log line.
 */
#include "driver/DriverErrorRecord.h"

#include "driver/LinkLog.h"

#include <cstring>
#include <ctime>

void SetError(DriverErrorRecord& record, DriverErrorCode code, int module, const char* text)
{
    const int32_t number = CodeNumber(code);
    LinkCounters::Increment(CNT_ERRORS);
    record.time = static_cast<uint32_t>(std::time(nullptr));
    record.number = number;
    record.module = module;
    // Zeroing first leaves no rest of a longer old text and ends the new one; text must not point
    // into this field.
    std::memset(record.detail, 0, sizeof(record.detail));
    if (text != nullptr)
        std::strncpy(record.detail, text, sizeof(record.detail) - 1);
    LinkLog(LINK_WARN, "SetError n=%d Mod=%d %s", number, module, record.detail);
}

const char* DriverErrorText(int number)
{
    // A number without an enumerator may be cast, as the enum's base type is fixed, and ends in
    // default.
    switch (static_cast<DriverErrorCode>(number)) {
    case DriverErrorCode::NoError:
        return "no error";
    case DriverErrorCode::ModuleNotFound:
        return "module not found";
    case DriverErrorCode::RangeError:
        return "range or parameter error";
    case DriverErrorCode::NoReply:
        return "no reply from module";
    case DriverErrorCode::NoAdapter:
        return "pcap: unable to open network device list";
    case DriverErrorCode::ThreadFailed:
        return "pthread_create() failed";
    default:
        return "unknown error number";
    }
}
