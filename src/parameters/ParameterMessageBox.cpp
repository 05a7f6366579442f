#include "parameters/ParameterMessageBox.h"

#include "foundation/LogMessage.h"

#include <mutex>

namespace {
std::mutex handlerMutex;
ParameterMessageHandler& Handler()
{
    static ParameterMessageHandler handler;
    return handler;
}
} // namespace

void SetParameterMessageHandler(ParameterMessageHandler handler)
{
    std::lock_guard<std::mutex> lock(handlerMutex);
    Handler() = std::move(handler);
}

void ShowParameterMessage(const std::string& message, const std::string& title)
{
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
    ShowParameterMessage("Could not save to " + path + ".\nThe file keeps what it held before. " + consequence,
                         SaveFailedTitle);
}
