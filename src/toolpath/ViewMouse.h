#pragma once

#include "toolpath/ViewNavigation.h"

class FrameRenderer;
class RenderSink;

// Turns mouse input on the view into camera changes: the right button
// rotates about the point under the cursor, the left button pans, a left
// double-click fits alternately the program and the machine, the wheel
// zooms about the point under the cursor. Coordinates are window pixels, rows from the top; the matrices are
// those of the last frame drawn. The next frame shows the change.
class ViewMouse {
public:
    ViewMouse(FrameRenderer& frames, RenderSink& sink);

    void LeftDown(int x, int y);
    void LeftDoubleClick();
    void RightDown(int x, int y);
    void Move(int x, int y);
    void Release();
    // rotation: positive away from the user (zoom in); one step an event
    // about the pointer at (x, y).
    void Wheel(int rotation, int x, int y);

    ViewNavigation::MouseMode Mode() const { return m_nav.Mode(); }

private:
    bool View3d() const;

    FrameRenderer& m_frames;
    RenderSink& m_sink;
    ViewNavigation m_nav;
};
