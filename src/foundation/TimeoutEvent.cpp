#include "foundation/TimeoutEvent.h"

TimeoutEvent::~TimeoutEvent()
{
    // Wait for a running Fire before the handler goes.
    Stop();
    handler_ = nullptr;
}

void TimeoutEvent::SetHandler(std::function<void()> handler)
{
    Stop();
    handler_ = std::move(handler);
}

void TimeoutEvent::ClearHandler()
{
    Stop();
    handler_ = nullptr;
}

void TimeoutEvent::Fire()
{
    if (handler_)
        handler_();
}
