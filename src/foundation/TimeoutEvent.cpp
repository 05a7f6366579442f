#include "foundation/TimeoutEvent.h"

TimeoutEvent::~TimeoutEvent()
{
    // Wait for a running Fire before the handler goes.
    Stop();
    m_handler = nullptr;
}

void TimeoutEvent::SetHandler(std::function<void()> handler)
{
    Stop();
    m_handler = std::move(handler);
}

void TimeoutEvent::ClearHandler()
{
    Stop();
    m_handler = nullptr;
}

void TimeoutEvent::Fire()
{
    if (m_handler)
        m_handler();
}
