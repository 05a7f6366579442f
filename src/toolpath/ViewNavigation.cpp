#include "toolpath/ViewNavigation.h"

#include <algorithm>
#include <cmath>

using ViewMatrices::Point;

void ViewNavigation::StartRotate(int x, int y, bool view3d, float depth, const ViewMatrices::Matrix& modelView,
                                 const ViewMatrices::Matrix& projection, const ViewMatrices::Viewport& viewport)
{
    m_lastX = x;
    m_lastY = y;
    m_mode = Rotating;
    m_pivot.reset();
    if (!view3d || viewport[2] <= 0 || viewport[3] <= 0)
        return;
    const int cx = ViewMatrices::ClampInt(x, 0, viewport[2] - 1);
    const int cy = ViewMatrices::ClampInt(y, 0, viewport[3] - 1);
    double z = depth;
    if (!(depth > 0 && depth < 1)) {
        const Point centre = {m_view.center[0], m_view.center[2], m_view.center[1]};
        const auto w = ViewMatrices::Project(centre, modelView, projection, viewport);
        z = w ? (*w)[2] : 0.5;
    }
    m_pivot = ViewMatrices::Unproject({double(cx), double(viewport[3] - cy), z}, modelView, projection, viewport);
}

void ViewNavigation::StartPan(int x, int y)
{
    m_lastX = x;
    m_lastY = y;
    m_mode = Panning;
}

void ViewNavigation::Release()
{
    m_mode = Idle;
    m_pivot.reset();
}

void ViewNavigation::FitToggle()
{
    m_mode = Fitting;
    m_view.fitToProgram = !m_view.fitToProgram;
}

void ViewNavigation::Rotate(int x, int y)
{
    if (m_mode != Rotating)
        return;
    m_view.rotX += m_view.rotStepX;
    m_view.rotY += m_view.rotStepY;
    m_view.rotStepY = static_cast<float>(x - m_lastX);
    m_view.rotStepX = static_cast<float>(y - m_lastY);
    m_lastX = x;
    m_lastY = y;
}

void ViewNavigation::KeepPivotUnderCursor(int x, int y, const ViewMatrices::Matrix& modelView,
                                          const ViewMatrices::Matrix& projection,
                                          const ViewMatrices::Viewport& viewport)
{
    if (!m_pivot || viewport[2] <= 0 || viewport[3] <= 0)
        return;
    const auto w = ViewMatrices::Project(*m_pivot, modelView, projection, viewport);
    if (!w)
        return;
    const int cx = ViewMatrices::ClampInt(x, 0, viewport[2] - 1);
    const int cy = ViewMatrices::ClampInt(y, 0, viewport[3] - 1);
    const auto q =
        ViewMatrices::Unproject({double(cx), double(viewport[3] - cy), (*w)[2]}, modelView, projection, viewport);
    if (q)
        AddPanShift(*m_pivot, *q, modelView);
}

void ViewNavigation::Pan(int x, int y, bool view3d, int viewHeight)
{
    if (m_mode != Panning)
        return;
    const float dx = static_cast<float>(x - m_lastX);
    const float dy = static_cast<float>(y - m_lastY);
    if (view3d) {
        // What a pixel spans where the picture's centre stands: the part
        // follows the pointer, however near the camera is.
        const double halfAngle = m_view.fieldOfView * 0.017453292519943295 / 2;
        const float f =
            viewHeight > 0 ? static_cast<float>(2 * m_view.eyeDistance * std::tan(halfAngle) / viewHeight) : 0.0f;
        m_view.panX += dx * f;
        m_view.panY -= dy * f;
    } else if (m_view.scale != 0) {
        m_view.panX += dx / m_view.scale;
        m_view.panY -= dy / m_view.scale;
    }
    m_lastX = x;
    m_lastY = y;
}

void ViewNavigation::WheelFlat(bool zoomOut)
{
    // A long part is framed below the zoom-out floor: that floor never zooms it in.
    const float floor = std::min(m_view.scale, 0.05f);
    m_view.targetScale = zoomOut ? std::max(m_view.scale / 1.05f, floor) : std::min(m_view.scale * 1.05f, 100.0f);
}

bool ViewNavigation::WheelStep3d(bool zoomOut)
{
    const float scale = m_view.scale;
    const float fov = m_view.fieldOfView;
    if (zoomOut) {
        if (fov == 45)
            m_view.scale = std::max(scale - 0.05f, 0.1f);
        else
            m_view.fieldOfView = std::min(fov + (fov > 3 ? 2.0f : 1.0f), 45.0f);
    } else {
        if (scale < 1)
            m_view.scale = std::min(scale + 0.05f, 1.0f);
        else
            m_view.fieldOfView = std::max(fov - (fov > 3 ? 2.0f : 1.0f), 1.0f);
    }
    return m_view.scale != scale || m_view.fieldOfView != fov;
}

void ViewNavigation::AddPanShift(const Point& q1, const Point& q2, const ViewMatrices::Matrix& modelView)
{
    const auto a = ViewMatrices::Transform(modelView, {q1[0], q1[1], q1[2], 1});
    const auto b = ViewMatrices::Transform(modelView, {q2[0], q2[1], q2[2], 1});
    m_view.panX += static_cast<float>(b[0] - a[0]);
    m_view.panY += static_cast<float>(b[1] - a[1]);
}
