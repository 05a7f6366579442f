#include "toolpath/ViewMouse.h"

#include <algorithm>

#include "toolpath/FrameRenderer.h"
#include "toolpath/RenderSink.h"

namespace {
ViewMatrices::Matrix ToMatrix(const Mat4& m)
{
    ViewMatrices::Matrix out;
    std::copy(std::begin(m.m), std::end(m.m), out.begin());
    return out;
}
} // namespace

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
    m_nav.Release();
}

void ViewMouse::RightDown(int x, int y)
{
    const FrameRenderer::LastFrame& f = m_frames.Last();
    const float depth = m_sink.ReadDepth(x, y);
    m_nav.StartRotate(x, y, View3d(), depth, ToMatrix(f.camera), ToMatrix(f.projection), {0, 0, f.width, f.height});
}

void ViewMouse::Move(int x, int y)
{
    const FrameRenderer::LastFrame& f = m_frames.Last();
    switch (m_nav.Mode()) {
    case ViewNavigation::Rotating: {
        m_nav.Rotate(x, y);
        // The pivot stays put under the turned camera.
        const Mat4 camera = m_frames.View().Camera(f.viewMode, f.width, f.height);
        m_nav.KeepPivotUnderCursor(x, y, ToMatrix(camera), ToMatrix(f.projection), {0, 0, f.width, f.height});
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

void ViewMouse::Wheel(int rotation)
{
    // One step an event: a flat step zooms from the scale of the last frame.
    if (rotation == 0)
        return;
    if (View3d())
        m_nav.WheelStep3d(rotation < 0);
    else
        m_nav.WheelFlat(rotation < 0);
}
