/*
 * Passes presses, moves and wheel steps on to the navigation, adding what it does not hold itself:
 * the matrices, size and view mode of the last frame drawn, and the depth under the pointer. A
 * press sets the mode, moves act by that mode, and a release ends it.
 */
#include "toolpath/ViewMouse.h"

#include "toolpath/FrameRenderer.h"
#include "toolpath/RenderSink.h"

ViewMouse::ViewMouse(FrameRenderer& frames, RenderSink& sink) : m_frames(frames), m_sink(sink), m_nav(frames.View())
{}

bool ViewMouse::View3d() const
{
    return m_frames.Last().viewMode == ViewState::View3d;
}

void ViewMouse::LeftDown(int x, int y)
{
    m_nav.StartPan(x, y);
}

void ViewMouse::LeftDoubleClick()
{
    m_nav.FitToggle();
    m_frames.RequestFit();
    // FitToggle leaves the mode at Fitting; going back to Idle here keeps moves after the
    // double-click from doing anything.
    m_nav.Release();
}

void ViewMouse::RightDown(int x, int y)
{
    const FrameRenderer::LastFrame& f = m_frames.Last();
    const float depth = m_sink.ReadDepth(x, y);
    m_nav.StartRotate(x, y, View3d(), depth, ViewMatrices::FromMat4(f.camera), ViewMatrices::FromMat4(f.projection),
                      {0, 0, f.width, f.height});
}

void ViewMouse::Move(int x, int y)
{
    const FrameRenderer::LastFrame& f = m_frames.Last();
    switch (m_nav.Mode()) {
    case ViewNavigation::Rotating: {
        // Turning comes first, because the camera for the pivot is built from the new angles; the
        // projection does not depend on them.
        m_nav.Rotate(x, y);
        // The pivot stays put under the turned camera.
        const Mat4 camera = m_frames.View().Camera(f.viewMode, f.width, f.height);
        m_nav.KeepPivotUnderCursor(x, y, ViewMatrices::FromMat4(camera), ViewMatrices::FromMat4(f.projection),
                                   {0, 0, f.width, f.height});
        break;
    }
    case ViewNavigation::Panning:
        m_nav.Pan(x, y, View3d(), f.height);
        break;
    default:
        break;
    }
}

void ViewMouse::Release()
{
    m_nav.Release();
}

void ViewMouse::Wheel(int rotation, int x, int y)
{
    // One step an event: a flat step zooms from the scale of the last frame.
    if (rotation == 0)
        return;
    const FrameRenderer::LastFrame& f = m_frames.Last();
    if (View3d())
        m_nav.WheelZoom3d(rotation < 0, x, y, m_sink.ReadDepth(x, y), {0, 0, f.width, f.height}, f.programDepth);
    else
        m_nav.WheelFlatAt(rotation < 0, x, y, f.width, f.height);
}
