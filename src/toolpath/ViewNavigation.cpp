/*
 * Steers the camera by changing the angles, pan, scale and field of view of the shared ViewState.
 * Turning and zooming in 3-D hold a point under the cursor in the same way: the point is projected
 * through the changed camera for its new depth, the cursor is unprojected at that depth, and the
 * difference goes into the pan. The start methods record pointer and mode; Rotate and Pan work on
 * the distance from that pointer and do nothing in another mode.
 */
#include "toolpath/ViewNavigation.h"

#include <algorithm>
#include <cmath>
#include <utility>

using ViewMatrices::Point;

void ViewNavigation::StartRotate(int x, int y, bool view3d, float depth, const ViewMatrices::Matrix& modelView,
                                 const ViewMatrices::Matrix& projection, const ViewMatrices::Viewport& viewport)
{
    m_lastX = x;
    m_lastY = y;
    m_mode = Rotating;
    // Dropped before the early return, so a turn without a usable 3-D view has no pivot and
    // KeepPivotUnderCursor leaves the pan alone.
    m_pivot.reset();
    if (!view3d || viewport[2] <= 0 || viewport[3] <= 0)
        return;
    const int cx = ViewMatrices::ClampInt(x, 0, viewport[2] - 1);
    const int cy = ViewMatrices::ClampInt(y, 0, viewport[3] - 1);
    const double z = depth > 0 && depth < 1 ? depth : CentreDepth(modelView, projection, viewport);
    // Window rows count from the top but GL rows from the bottom: in a view 600 pixels high, row
    // 100 becomes 500.
    m_pivot = ViewMatrices::Unproject({double(cx), double(viewport[3] - cy), z}, modelView, projection, viewport);
}

double ViewNavigation::CentreDepth(const ViewMatrices::Matrix& modelView, const ViewMatrices::Matrix& projection,
                                   const ViewMatrices::Viewport& viewport) const
{
    // The centre is stored in machine axes; the view has Z up and Y inwards.
    const Point centre = {m_view.center[0], m_view.center[2], -m_view.center[1]};
    const auto w = ViewMatrices::Project(centre, modelView, projection, viewport);
    return w ? (*w)[2] : 0.5;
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
    // The last step joins the totals before the new one replaces it. From zero, moves of 4 and
    // then 6 pixels to the right leave rotY at 4 and rotStepY at 6, so the turn shown is still the
    // full 10 degrees.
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
    // Only the depth of this projection is used: the cursor unprojected at the same depth differs
    // from the pivot by a sideways shift, which a pan can make good.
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
        // At 45 degrees, distance 450 and height 600 this is 2 * 450 * 0.414 / 600, about 0.62
        // view units a pixel. Without a height the pan stays as it is.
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
    // With a fitted scale of 0.02 the floor is 0.02 as well, so zooming out leaves it there
    // instead of jumping up to 0.05.
    m_view.targetScale = zoomOut ? std::max(m_view.scale / 1.05f, floor) : std::min(m_view.scale * 1.05f, 100.0f);
}

void ViewNavigation::WheelFlatAt(bool zoomOut, int x, int y, int width, int height)
{
    // The pan was set for the zoom asked for last, which the next frame shows.
    const float shown = m_view.targetScale;
    WheelFlat(zoomOut);
    const float next = m_view.targetScale;
    // A second step in the same direction before the next frame gives the same target again;
    // returning here keeps the pan from being shifted twice.
    if (width <= 0 || height <= 0 || !(shown > 0) || !(next > 0) || next == shown)
        return;
    // A flat view puts view point p at the pixel (width / 2, height / 2) + scale * (p + pan).
    const double change = 1.0 / next - 1.0 / shown;
    // With width 800, x 600 and a zoom from 1 to 1.05 the pan changes by 200 * (1 / 1.05 - 1),
    // about -9.52. The point 200 then lands at 400 + 1.05 * 190.48 = 600, where it was. The
    // integer halves match those in ViewState::Camera.
    m_view.panX += static_cast<float>((x - width / 2) * change);
    m_view.panY += static_cast<float>((height - y - height / 2) * change);
}

bool ViewNavigation::WheelZoom3d(bool zoomOut, int x, int y, float depth, const ViewMatrices::Viewport& viewport,
                                 float programDepth)
{
    if (viewport[2] <= 0 || viewport[3] <= 0)
        return false;
    const auto matrices = [&] {
        return std::pair{ViewMatrices::FromMat4(m_view.Camera(ViewState::View3d, viewport[2], viewport[3])),
                         ViewMatrices::FromMat4(
                             m_view.Projection(ViewState::View3d, viewport[2], viewport[3], programDepth, false))};
    };
    const Point cursor = {double(x), double(viewport[3] - y), 0};
    const auto [modelView1, projection1] = matrices();
    const double z1 = depth > 0 && depth < 1 ? depth : CentreDepth(modelView1, projection1, viewport);
    const auto q1 = ViewMatrices::Unproject({cursor[0], cursor[1], z1}, modelView1, projection1, viewport);
    if (!q1)
        return false;
    // Kept because the step is taken before it is known whether the point can be mapped back; a
    // failure then undoes the zoom rather than leaving it without its pan.
    const float scale = m_view.scale, fov = m_view.fieldOfView;
    if (!WheelStep3d(zoomOut))
        return false;
    // At its new depth the pan brings the point back under the cursor.
    const auto [modelView2, projection2] = matrices();
    const auto w = ViewMatrices::Project(*q1, modelView2, projection2, viewport);
    const auto q2 =
        w ? ViewMatrices::Unproject({cursor[0], cursor[1], (*w)[2]}, modelView2, projection2, viewport) : std::nullopt;
    if (!q2) {
        m_view.scale = scale;
        m_view.fieldOfView = fov;
        return false;
    }
    AddPanShift(*q1, *q2, modelView2);
    return true;
}

bool ViewNavigation::WheelStep3d(bool zoomOut)
{
    const float scale = m_view.scale;
    const float fov = m_view.fieldOfView;
    if (zoomOut) {
        // The exact comparison works because the clamps land on 45 itself. Zooming in runs 45, 43
        // ... 5, 3, 2, 1; zooming out runs 1, 2, 3, 4, 6 ... 44, 45, and only then does the scale
        // shrink.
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
    // The pan is the outermost translation of the 3-D camera, so a difference in view space can be
    // added to it unscaled. The depth part is dropped.
    const auto a = ViewMatrices::Transform(modelView, {q1[0], q1[1], q1[2], 1});
    const auto b = ViewMatrices::Transform(modelView, {q2[0], q2[1], q2[2], 1});
    m_view.panX += static_cast<float>(b[0] - a[0]);
    m_view.panY += static_cast<float>(b[1] - a[1]);
}
