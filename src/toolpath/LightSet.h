#pragma once

#include "toolpath/Mat4.h"

class ProgramBox;
struct MachineBox;
struct StlExtents;

// Where a frame's lights stand. Light 0 shines from above and in front in
// every frame; a preview adds light 1 over the machine and light 2 over the
// program, the logo screen light 6 instead. Positions have w = 1, directions
// w = 0, and are given in the frame of modelView.
struct LightSet {
    bool preview = false;
    float light1[4] = {0, 1, 1, 0};
    float light2[4] = {0, 1, 0, 0};
    float light6[4] = {0, 1, 0, 0};
    Mat4 modelView;

    // machine may be null (no machine model yet): light 1 then shines from
    // above and in front.
    static LightSet ForPreview(const MachineBox* machine, const ProgramBox& program, const Mat4& camera);
    // Over the logo's top centre, near the camera.
    static LightSet ForLogo(const StlExtents& logo);
};
