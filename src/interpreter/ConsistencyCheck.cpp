/*
 * Logs a failed check and returns false, which the inline wrapper hands on as its own result; a
 * null text prints as empty.
 */
#include "interpreter/ConsistencyCheck.h"

#include "foundation/LogMessage.h"

bool ReportFailedCheck(const char* where, const char* condition, const char* text)
{
    LogMessage(0x8001, "Check failed in %s: %s %s", where, condition, text ? text : "");
    return false;
}
