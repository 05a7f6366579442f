#pragma once

struct RCEvent;

// A listener of a USB device. Called on the device's reader thread (or
// the GUI thread); implementations hand the event over to their own thread.
class RCEventSink {
public:
    virtual ~RCEventSink() = default;
    virtual void QueueRCEvent(const RCEvent& event) = 0;
};
