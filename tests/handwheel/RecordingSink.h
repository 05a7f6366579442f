/*
 * Turns queued events into text lines, so that a test can compare a whole sequence with a list of
 * strings. A mutex guards the lines, because a device thread may queue while the test thread takes
 * them. Taking empties the list, and FirstEvents polls it until something other than a status line
 * arrives.
 */
#pragma once

#include "handwheel/RCEvent.h"
#include "handwheel/RCEventSink.h"

#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// Listener that keeps every event as a short text line.
class RecordingSink final : public RCEventSink {
public:
    void QueueRCEvent(const RCEvent& e) override
    {
        char line[128];
        // The first match wins: an event with FlagJog prints as a jog line even if it is a key
        // event too.
        if (e.id == RCEvent::Status)
            std::snprintf(line, sizeof line, "status %d", e.connected);
        else if (e.flags & RCEvent::FlagJog)
            std::snprintf(line, sizeof line, "jog %d step %g speed %g mode %d", e.axis, e.jogStep, e.jogSpeed,
                          e.stepMode);
        else if (e.IsKeyEvent() && (e.flags & (RCEvent::FlagJogSpeed | RCEvent::FlagJogStep)))
            std::snprintf(line, sizeof line, "key %d %s speed %g step %g", e.keyCode, e.keyDown ? "down" : "up",
                          e.jogSpeed, e.jogStep);
        else if (e.IsKeyEvent())
            std::snprintf(line, sizeof line, "key %d %s", e.keyCode, e.keyDown ? "down" : "up");
        else
            std::snprintf(line, sizeof line, "flags %d feed %g spindle %g", e.flags, e.feedOverride, e.spindleOverride);
        // The text is finished before the lock is taken, so only the append is guarded.
        std::lock_guard<std::mutex> l(m_mutex);
        m_lines.push_back(line);
    }
    std::vector<std::string> Take()
    {
        std::lock_guard<std::mutex> l(m_mutex);
        return std::exchange(m_lines, {});
    }

    // Without the reader's connection notices, which come at its own pace.
    std::vector<std::string> TakeEvents()
    {
        // Take has already emptied the list, so the status lines skipped here are gone for later
        // calls as well.
        std::vector<std::string> out;
        for (const std::string& l : Take())
            if (l.rfind("status", 0) != 0)
                out.push_back(l);
        return out;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

// The first events a device thread queues; the bound only ends a broken run.
inline std::vector<std::string> FirstEvents(RecordingSink& sink)
{
    // This is real time, not a fake clock. After the deadline the list comes back empty, and the
    // caller's comparison fails instead of hanging.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::vector<std::string> events;
    while (events.empty() && std::chrono::steady_clock::now() < deadline) {
        events = sink.TakeEvents();
        std::this_thread::yield();
    }
    return events;
}
