#pragma once

#include "support/CaptureFrame.h"

#include <vector>

class wxTopLevelWindow;

// Captures what the program's own top-level windows show, each drawn into
// an image of its own by the toolkit, so windows of other programs lying
// over them never reach the frame. GUI thread only.
class WindowCapture {
public:
    // Every shown, not minimised top-level window of the program.
    static CaptureFrame CaptureOwnWindows();
    // True while one of the program's top-level windows is the active one.
    static bool OwnWindowActive();
    static CaptureFrame Capture(const std::vector<wxTopLevelWindow*>& windows);
};
