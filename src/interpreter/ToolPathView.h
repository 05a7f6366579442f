#pragma once

#include "foundation/XyzVector.h"

// The tool-path view as the interpreter sees it: the view registers itself, and
// without one nothing is drawn.
class ToolPathView {
public:
    virtual ~ToolPathView() = default;
    // The current tool's orientation vector, for drawing; called from the interpreter's thread.
    virtual void SetToolOffset(const XyzVector& vector) = 0;
    // Shows or hides the display lists of a tool; true when any belonged to it.
    virtual bool SetToolVisible(int tool, bool visible) = 0;

    static void SetActive(ToolPathView* view);
    static ToolPathView* GetActive();
};
