/*
 * A mutex guards both the messages and the wake callback, which runs when waiting messages first
 * appear.
 */
#include "foundation/UiMessageQueue.h"

#include <utility>

void UiMessageQueue::Post(UiMessage message)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_messages.push_back(std::move(message));
    // A second post before the drain finds size 2 and wakes nobody.
    if (m_messages.size() == 1 && m_wake)
        m_wake();
}

void UiMessageQueue::SetWake(Wake wake)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_wake = std::move(wake);
    if (!m_messages.empty() && m_wake)
        m_wake();
}

size_t UiMessageQueue::Drain(const Handler& handler)
{
    std::deque<UiMessage> taken;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // The swap empties the queue, so the next post wakes again.
        taken.swap(m_messages);
    }
    for (UiMessage& message : taken)
        handler(message);
    return taken.size();
}

size_t UiMessageQueue::Pending() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_messages.size();
}
