/*
 * Keeps an ordered list of event sinks and passes each posted event to the enabled ones. Every
 * method takes the same mutex, so changes from one thread and posts from another never overlap. An
 * entry starts disabled and gets events only after SetEnabled has switched it on.
 */
#include "handwheel/RCListenerList.h"

#include "handwheel/RCEventSink.h"

#include <algorithm>

int RCListenerList::Add(RCEventSink* sink)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.push_back({sink, false});
    return static_cast<int>(m_entries.size());
}

// Erasing moves later entries down, so their indices from Add drop by one: after Remove(1), the
// sink added as 2 is 1.
bool RCListenerList::Remove(int index)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (index < 1 || index > static_cast<int>(m_entries.size()))
        return false;
    m_entries.erase(m_entries.begin() + (index - 1));
    return true;
}

// A sink added twice has two entries; this erases only the first.
bool RCListenerList::Remove(RCEventSink* sink)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = std::find_if(m_entries.begin(), m_entries.end(), [sink](const Entry& e) { return e.sink == sink; });
    if (it == m_entries.end())
        return false;
    m_entries.erase(it);
    return true;
}

bool RCListenerList::SetEnabled(bool enable, RCEventSink* sink)
{
    if (sink == nullptr)
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (Entry& e : m_entries)
        if (e.sink == sink) {
            e.enabled = enable;
            return true;
        }
    return false;
}

int RCListenerList::Count() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_entries.size());
}

void RCListenerList::Clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.clear();
}

void RCListenerList::Post(const RCEvent& event) const
{
    // Held while queueing, so a listener never gets an event after its
    // removal has returned; queueing only hands the event over.
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const Entry& e : m_entries)
        if (e.sink != nullptr && e.enabled)
            e.sink->QueueRCEvent(event);
}
