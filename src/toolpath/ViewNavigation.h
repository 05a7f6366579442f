#pragma once

#include <optional>

#include "toolpath/ViewMatrices.h"
#include "toolpath/ViewState.h"

// What the mouse does to the camera. Only the view state changes; the next
// frame shows it. Matrices are those of the frame the mouse acts on.
class ViewNavigation {
public:
    enum MouseMode { Idle = 0, Rotating = 2, Panning = 3, Fitting = 4 };

    explicit ViewNavigation(ViewState& view) : m_view(view) {}

    MouseMode Mode() const { return m_mode; }
    bool PivotValid() const { return m_pivot.has_value(); }
    const ViewMatrices::Point& Pivot() const { return *m_pivot; }

    // Right button: rotate about the point under the cursor. depth is the
    // depth buffer there; outside (0, 1) the view centre's depth is used.
    void StartRotate(int x, int y, bool view3d, float depth, const ViewMatrices::Matrix& modelView,
                     const ViewMatrices::Matrix& projection, const ViewMatrices::Viewport& viewport);
    void StartPan(int x, int y);
    void Release();
    // Left double-click: fits alternately the program and the machine.
    void FitToggle();
    // One degree per pixel; the rotation lags one move behind (steps).
    void Rotate(int x, int y);
    // With the matrices of the new rotation: moves the pan so the pivot stays
    // under the cursor.
    void KeepPivotUnderCursor(int x, int y, const ViewMatrices::Matrix& modelView,
                              const ViewMatrices::Matrix& projection, const ViewMatrices::Viewport& viewport);
    // The 3-D view moves the picture by as many pixels as the pointer moved
    // in a view viewHeight pixels high; a flat view by pixels over the scale.
    void Pan(int x, int y, bool view3d, int viewHeight);

    // Wheel in the flat views: the target scale, kept in 0.05..100.
    void WheelFlat(bool zoomOut);
    // The same about window pixel (x, y) (rows from the top) of a view
    // width x height pixels: the point under it stays there.
    void WheelFlatAt(bool zoomOut, int x, int y, int width, int height);
    // Wheel in the 3-D view: widens the angle up to 45 degrees, then shrinks
    // the scale to 0.1 (zoom out), and back. False when nothing changed.
    bool WheelStep3d(bool zoomOut);
    // One wheel step in the 3-D view about window pixel (x, y): the point
    // there at depth (outside (0, 1): at the view centre's depth) stays under
    // it. programDepth as the frame's projection takes it. False when nothing
    // changed: at a limit, or when the matrices cannot be inverted.
    bool WheelZoom3d(bool zoomOut, int x, int y, float depth, const ViewMatrices::Viewport& viewport,
                     float programDepth);
    // Adds the view-space shift from q1 to q2 to the pan.
    void AddPanShift(const ViewMatrices::Point& q1, const ViewMatrices::Point& q2,
                     const ViewMatrices::Matrix& modelView);

private:
    // Window depth of the view centre, 0.5 when it cannot be projected.
    double CentreDepth(const ViewMatrices::Matrix& modelView, const ViewMatrices::Matrix& projection,
                       const ViewMatrices::Viewport& viewport) const;

    ViewState& m_view;
    MouseMode m_mode = Idle;
    int m_lastX = 0, m_lastY = 0;
    std::optional<ViewMatrices::Point> m_pivot;
};
