/*
 * Ends the process on a failed check, after writing the message to the log and stderr and passing
 * it to an optional handler.
 */
#include "foundation/Assert.h"

#include "foundation/LogMessage.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {
std::atomic<AssertHandler> handler{nullptr};

[[noreturn]] void Fail(const char* message)
{
    const char* text = message ? message : "";
    LogMessage(LogAlways | LogError, "\"Assert failure\": %s", text);
    std::fprintf(stderr, "\"Assert failure\": %s\n", text);
    // Called last, so the message is already out whatever the handler does; if it returns, abort
    // follows.
    if (AssertHandler h = handler.load())
        h(text);
    std::abort();
}
} // namespace

void Assert(bool condition, const char* message)
{
    if (!condition)
        Fail(message);
}

AssertHandler SetAssertHandler(AssertHandler h)
{
    return handler.exchange(h);
}
