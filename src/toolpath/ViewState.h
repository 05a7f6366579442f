#pragma once

#include "toolpath/Mat4.h"

// Camera of the tool-path view: projection and model-view of the 3-D view
// and the three flat views, and the fit that frames the program or machine.
class ViewState {
public:
    enum Mode { View3d = 0, ViewTop = 1, ViewFront = 2, ViewRight = 3 };

    float fieldOfView = 45.0f;   // degrees, vertical
    float center[3] = {0, 0, 0}; // machine X, Y, Z the 3-D camera turns about
    float rotX = 0, rotY = 0, rotStepX = 0, rotStepY = 0;
    float panX = 0, panY = 0; // view units (3-D) or pixels (flat views)
    float scale = 1.0f;
    float targetScale = 1.0f; // zoom asked for in the flat views
    float nearPlane = 1.0f;
    float cameraDistance = 1000.0f;
    bool fitToProgram = false;

    // depth: extent of the program beyond the camera distance.
    Mat4 Projection(int mode, int width, int height, float depth, bool logo) const;
    // Takes over a pending flat zoom.
    Mat4 Camera(int mode, int width, int height);
    // Centres the program (or the machine when fitToProgram is clear) in the view.
    void Fit(int mode, const float programCenter[3], const float machineCenter[3]);
};
