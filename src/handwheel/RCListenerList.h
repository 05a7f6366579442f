#pragma once

#include <mutex>
#include <vector>

class RCEventSink;
struct RCEvent;

// The listeners of one device, changed on the GUI thread while the reader
// posts. A sink must not call back into the list from QueueRCEvent.
class RCListenerList {
public:
    // Appends a disabled listener; returns its 1-based index (the new count).
    int Add(RCEventSink* sink);
    bool Remove(int index);
    bool Remove(RCEventSink* sink);
    // Sets the flag of the first entry with sink; false when not listed.
    bool SetEnabled(bool enable, RCEventSink* sink);
    int Count() const;
    void Clear();
    // Queues the event to every enabled listener in list order.
    void Post(const RCEvent& event) const;

private:
    struct Entry {
        RCEventSink* sink;
        bool enabled;
    };
    mutable std::mutex m_mutex;
    std::vector<Entry> m_entries;
};
