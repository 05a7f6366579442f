#pragma once

#include "support/CaptureFrame.h"

// The picture stream of a running session to the supporter's viewer.
class RemoteStream {
public:
    virtual ~RemoteStream() = default;
    virtual void Submit(CaptureFrame frame) = 0;
    // The operator's consent to remote control.
    virtual void AllowControl(bool allowed) = 0;
    // Ends the stream; returns when nothing of it runs any more.
    virtual void Stop() = 0;
};
