#include "toolpath/ViewState.h"

#include <cmath>

Mat4 ViewState::Projection(int mode, int width, int height, float depth, bool logo) const
{
    if (mode == View3d || logo) {
        const double aspect = height > 0 ? static_cast<double>(width) / height : 1.0;
        const double h = nearPlane * std::tan(fieldOfView * 0.017453292519943295 / 2.0);
        const double w = h * aspect;
        return Mat4::Frustum(-w, w, -h, h, nearPlane, depth + cameraDistance);
    }
    return Mat4::Ortho(0, width, 0, height, -50000, 50000);
}

Mat4 ViewState::Camera(int mode, int width, int height)
{
    if (mode == View3d) {
        return Mat4::Translation(panX, panY, -(cameraDistance - 100.0) / 2.0) * Mat4::Scaling(scale, scale, scale) *
               Mat4::Rotation(rotStepX, 1, 0, 0) * Mat4::Rotation(rotStepY, 0, 1, 0) * Mat4::Rotation(rotX, 1, 0, 0) *
               Mat4::Rotation(rotY, 0, 1, 0) * Mat4::Translation(-center[0], -center[2], center[1]);
    }
    Mat4 m = Mat4::Translation(width / 2, height / 2, 0);
    if (scale != targetScale) {
        m = m * Mat4::Translation((scale + targetScale) * panX, (scale + targetScale) * panY, 0);
        scale = targetScale;
    } else {
        m = m * Mat4::Translation(2 * scale * panX, 2 * scale * panY, 0);
    }
    m = m * Mat4::Scaling(scale, scale, 1) * Mat4::Translation(-panX, -panY, 0);
    if (mode == ViewTop)
        m = m * Mat4::Rotation(-270, 1, 0, 0);
    else if (mode == ViewRight)
        m = m * Mat4::Rotation(-90, 0, 1, 0);
    return m;
}

void ViewState::Fit(int mode, const float programCenter[3], const float machineCenter[3])
{
    fieldOfView = 45.0f;
    panX = panY = 0.0f;
    scale = targetScale = 1.0f;
    const float* c = fitToProgram ? programCenter : machineCenter;
    // The screen shows X right and Y up (top), X and Z (front), Y and Z (right).
    switch (mode) {
    case View3d:
        for (int i = 0; i < 3; ++i)
            center[i] = c[i];
        rotX = 37.0f;
        break;
    case ViewTop:
        panX = -c[0];
        panY = -c[1];
        break;
    case ViewFront:
        panX = -c[0];
        panY = -c[2];
        break;
    default:
        panX = -c[1];
        panY = -c[2];
        break;
    }
}
