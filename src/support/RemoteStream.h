#pragma once

#include "support/CaptureFrame.h"

#include <string>

// The picture stream of a running session to the supporter's viewer.
class RemoteStream {
public:
    virtual ~RemoteStream() = default;
    virtual void Submit(CaptureFrame frame) = 0;
    // The operator's consent to remote control.
    virtual void AllowControl(bool allowed) = 0;
    // Ends the stream; returns when nothing of it runs any more.
    virtual void Stop() = 0;
    // Why the stream could not start or cannot go on (in English, for the
    // catalogue); empty while it runs. It may turn up after the start.
    virtual std::string StartError() const { return {}; }
};
