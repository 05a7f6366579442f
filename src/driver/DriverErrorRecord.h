#pragma once

#include <cstddef>
#include <cstdint>

// The pending error of the driver or of one module. The layout is byte exact
// (text at byte 14) because callers copy prefixes of it.
#pragma pack(push, 1)
struct DriverErrorRecord {
    int32_t number = 0;    // 0 = no error pending
    int32_t module = 0;    // 0 when recorded; identification writes the module handle
    uint8_t mac[6] = {};   // module MAC (module records)
    char detail[256] = {}; // detail text
    uint32_t time = 0;     // seconds since 1970
};
#pragma pack(pop)

static_assert(offsetof(DriverErrorRecord, detail) == 14, "detail text must start at byte 14");
static_assert(sizeof(DriverErrorRecord) == 274, "error record layout");

// Error numbers of the driver facade; negative ones are failures of the start.
enum class DriverErrorCode : int32_t {
    NoError = 0,
    ModuleNotFound = 1,
    WrongState = 2,
    RangeError = 3,
    NoReply = 4, // a query was acknowledged but not answered
    NoAdapter = -11,
    ThreadFailed = -12,
};

// The number of a code as stored in DriverErrorRecord::number.
constexpr int32_t CodeNumber(DriverErrorCode code)
{
    return static_cast<int32_t>(code);
}

// Records an error: counts it, stores number, module field, time and detail
// text (cut to 255 characters, empty for null) and logs it. A new error
// overwrites a pending one.
void SetError(DriverErrorRecord& record, DriverErrorCode code, int module, const char* text = nullptr);

// The fixed text of an error number ("unknown error number" for any other).
const char* DriverErrorText(int number);
