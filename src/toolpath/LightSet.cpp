#include "toolpath/LightSet.h"

#include <algorithm>

#include "toolpath/MachineBox.h"
#include "toolpath/ProgramBox.h"
#include "toolpath/StlMesh.h"

namespace {
void Point(float out[4], float x, float y, float z)
{
    out[0] = x;
    out[1] = y;
    out[2] = z;
    out[3] = 1;
}
} // namespace

LightSet LightSet::ForPreview(const MachineBox* machine, const ProgramBox& program, const Mat4& camera)
{
    LightSet s;
    s.preview = true;
    s.modelView = camera;
    if (machine && machine->diagonal > 0)
        Point(s.light1, machine->centerX, machine->zHigh, machine->centerYNeg);
    // Above the program's centre by half its width, so its top is lit from
    // above rather than grazed.
    const float lift = std::max(program.Size(0), program.Size(1)) / 2;
    Point(s.light2, program.Center(0), program.Max(2) + lift, -program.Center(1));
    return s;
}

LightSet LightSet::ForLogo(const StlExtents& logo)
{
    LightSet s;
    const auto size = logo.Size();
    Point(s.light6, logo.max[0] - size[0] / 2, logo.max[1], logo.max[2] - size[2] / 2);
    return s;
}
