#pragma once

#include "toolpath/Mat4.h"
#include "toolpath/ViewFit.h"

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
    // The 3-D eye stands eyeDistance from the centre; near and far enclose the
    // part framed last. The flat views keep flatDepth either side of the screen.
    float eyeDistance = 450.0f;
    float nearPlane = 1.0f;
    float farPlane = 1000.0f;
    float flatDepth = 50000.0f;
    bool fitToProgram = false;

    // depth: extent of the program beyond the camera distance.
    Mat4 Projection(int mode, int width, int height, float depth, bool logo) const;
    // The 3-D turn about the centre.
    Mat4 Turn() const;
    // Takes over a pending flat zoom.
    Mat4 Camera(int mode, int width, int height);
    // Frames the program (or the machine when fitToProgram is clear) in a
    // view of width x height pixels: all of it shows, as large as it fits,
    // the 3-D view from its standard direction.
    void Fit(int mode, int width, int height, const ViewFit::Extents& program, const ViewFit::Extents& machine);
};
