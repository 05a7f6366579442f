/*
 * Holds the one installed message handler and the list of failed writes waiting for a box, each
 * behind its own mutex. ReportWriteFailure logs the failure, queues it if a handler is installed,
 * then sends a message through ShowParameterMessage; TakeWriteFailures empties the queue. The two
 * mutexes are never held together, so they need no locking order.
 */
#include "parameters/ParameterMessageBox.h"

#include "foundation/LogMessage.h"
#include "foundation/TextMark.h"

#include <algorithm>
#include <mutex>
#include <utility>

namespace {
std::mutex handlerMutex;
ParameterMessageHandler& Handler()
{
    static ParameterMessageHandler handler;
    return handler;
}

std::mutex failuresMutex;
std::vector<WriteFailure>& Failures()
{
    static std::vector<WriteFailure> failures;
    return failures;
}
} // namespace

void SetParameterMessageHandler(ParameterMessageHandler handler)
{
    {
        std::lock_guard<std::mutex> lock(handlerMutex);
        Handler() = std::move(handler);
    }
    // What waited was for the handler's owner alone.
    std::lock_guard<std::mutex> lock(failuresMutex);
    Failures().clear();
}

void ShowParameterMessage(const std::string& message, const std::string& title)
{
    // Copied out so that the call runs without the lock: a handler that itself calls
    // SetParameterMessageHandler would otherwise block on handlerMutex.
    ParameterMessageHandler handler;
    {
        std::lock_guard<std::mutex> lock(handlerMutex);
        handler = Handler();
    }
    if (handler)
        handler(message, title);
}

void ReportWriteFailure(const std::string& path, const std::string& consequence)
{
    LogMessage(LogAlways | LogError, "could not write %s", path.c_str());
    bool handled = false;
    {
        std::lock_guard<std::mutex> lock(handlerMutex);
        handled = static_cast<bool>(Handler());
    }
    // A file that fails on every save (a timer's) waits once, with its latest consequence.
    if (handled) {
        std::lock_guard<std::mutex> lock(failuresMutex);
        auto& failures = Failures();
        // Erasing before appending moves a repeated path to the end: failures of A, B and A again
        // leave B, A.
        failures.erase(
            std::remove_if(failures.begin(), failures.end(), [&path](const WriteFailure& f) { return f.path == path; }),
            failures.end());
        failures.push_back({path, consequence});
    }
    // Logged only: the window names the failed files in its own box.
    ShowParameterMessage(Verbatim("Could not save to ") + path + ".\nThe file keeps what it held before. " +
                             consequence,
                         SaveFailedTitle);
}

std::vector<WriteFailure> TakeWriteFailures()
{
    std::lock_guard<std::mutex> lock(failuresMutex);
    return std::exchange(Failures(), {});
}
