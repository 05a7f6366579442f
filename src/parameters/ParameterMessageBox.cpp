#include "parameters/ParameterMessageBox.h"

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
