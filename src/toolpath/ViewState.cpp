/*
 * Turns the camera fields into projection and model-view matrices, and resets those fields when a
 * fit is made. The 3-D view is a perspective looking at the centre from eyeDistance; the flat
 * views are orthographic with one unit a pixel. Matrix products act from right to left, so the
 * rightmost factor meets the point first.
 */
#include "toolpath/ViewState.h"

#include <algorithm>
#include <cmath>

Mat4 ViewState::Projection(int mode, int width, int height, float depth, bool logo) const
{
    if (mode == View3d || logo) {
        const double aspect = height > 0 ? static_cast<double>(width) / height : 1.0;
        // The logo is drawn at its own fixed distance.
        const double n = logo ? 1.0 : nearPlane;
        const double h = n * std::tan(fieldOfView * 0.017453292519943295 / 2.0);
        const double w = h * aspect;
        return Mat4::Frustum(-w, w, -h, h, n, depth + (logo ? 1000.0 : farPlane));
    }
    return Mat4::Ortho(0, width, 0, height, -flatDepth, flatDepth);
}

Mat4 ViewState::Turn() const
{
    return Mat4::Rotation(rotStepX, 1, 0, 0) * Mat4::Rotation(rotStepY, 0, 1, 0) * Mat4::Rotation(rotX, 1, 0, 0) *
           Mat4::Rotation(rotY, 0, 1, 0);
}

Mat4 ViewState::Camera(int mode, int width, int height)
{
    if (mode == View3d) {
        // The centre goes to the origin before turning and scaling, so both happen about it.
        // Machine (X, Y, Z) is (X, Z, -Y) here, hence the swapped indices and the positive
        // center[1].
        return Mat4::Translation(panX, panY, -eyeDistance) * Mat4::Scaling(scale, scale, scale) * Turn() *
               Mat4::Translation(-center[0], -center[2], center[1]);
    }
    // The wheel set the pan for the zoom it asked for: shown at once, the
    // point under the pointer stays.
    scale = targetScale;
    Mat4 m =
        Mat4::Translation(width / 2, height / 2, 0) * Mat4::Scaling(scale, scale, 1) * Mat4::Translation(panX, panY, 0);
    if (mode == ViewTop)
        m = m * Mat4::Rotation(-270, 1, 0, 0);
    else if (mode == ViewRight)
        m = m * Mat4::Rotation(-90, 0, 1, 0);
    return m;
}

void ViewState::Fit(int mode, int width, int height, const ViewFit::Extents& program, const ViewFit::Extents& machine)
{
    fieldOfView = 45.0f;
    panX = panY = 0.0f;
    scale = targetScale = 1.0f;
    const ViewFit::Extents& e = fitToProgram ? program : machine;
    if (mode == View3d) {
        // The standard slant from the front: a fit brings a turned part back too.
        rotX = 37.0f;
        // The angles must be set before Fit3d, which is given Turn() and would otherwise frame the
        // part for the old direction.
        rotY = rotStepX = rotStepY = 0.0f;
        const ViewFit::Perspective p = ViewFit::Fit3d(e, width, height, fieldOfView, Turn());
        std::copy(p.center, p.center + 3, center);
        panX = p.panX;
        panY = p.panY;
        eyeDistance = p.eyeDistance;
        nearPlane = p.nearPlane;
        farPlane = p.farPlane;
        return;
    }
    const ViewFit::Flat f = ViewFit::FitFlat(mode, e, width, height);
    panX = f.panX;
    panY = f.panY;
    // Both are set, because Camera copies targetScale over scale and a stale target would undo the
    // fit.
    scale = targetScale = f.scale;
    flatDepth = f.depth;
}
