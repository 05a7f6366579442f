#pragma once

#include "support/CaptureFrame.h"

#include <functional>
#include <vector>

class wxImage;
class wxTopLevelWindow;
class wxWindow;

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

    // A window that paints past the toolkit (an OpenGL canvas) comes out
    // blank when the toolkit draws its top-level window; `read` gives its
    // picture instead, laid over the window's place while it is shown on
    // screen. An image that is not valid leaves the toolkit's drawing. The
    // entry goes with the window.
    static void ReadSurfaceWith(wxWindow& window, std::function<wxImage()> read);
};
