#include "interpreter/ConsistencyCheck.h"

#include "foundation/LogMessage.h"

bool ConsistencyCheck(bool ok, const char* where, const char* condition, const char* text)
{
    if (!ok)
        LogMessage(0x8001, "Check failed in %s: %s %s", where, condition, text ? text : "");
    return ok;
}
