/*
 * Loads the STL shape for a tool type and works out the matrix that stands it upright. Load picks
 * the file from the table, reads it through Read and, if that fails, tries the default shape once.
 * Placement then uses the extents of the solid chosen by the table entry that was actually loaded.
 */
#include "toolpath/ToolShapes.h"

#include "foundation/LogMessage.h"
#include "toolpath/StlReader.h"

namespace {
// Indexed by shape number, so the order matters and the default must stay at index DefaultShape.
const ToolShapes::Kind Kinds[ToolShapes::Count] = {
    {"custom.stl", 0, false},      {"endmill.stl", 1, false}, {"drill.stl", 0, false},  {"ballnose.stl", 0, true},
    {"vtip.stl", 0, false},        {"tslot.stl", 0, true},    {"torus.stl", 0, false},  {"lollipop.stl", 0, true},
    {"countersink.stl", 0, true},  {"dovetail.stl", 0, true}, {"reamer.stl", 0, false}, {"tapdrill.stl", 1, false},
    {"centerdrill.stl", 0, false}, {"knife.stl", 2, false},   {"roller.stl", 0, false}, {"beam.stl", 0, false},
    {"point.stl", 0, false},       {"default.stl", 0, false},
};

// Fills out only after the mesh has passed the check, so a failed read leaves it as it was. The
// missing-part error is thrown inside the try so that it is logged like a damaged file.
bool Read(const std::string& path, bool needSecond, ToolShapes::Shape& out)
{
    try {
        StlMesh mesh = StlReader::ReadFile(path);
        if (needSecond && mesh.solids.size() < 2)
            throw StlError(path + ": the second part is missing");
        out.mesh = std::move(mesh);
        return true;
    } catch (const StlError& e) {
        LogMessage(Log3DGraphics | LogError, "Grafic: tool shape not read: %s", e.what());
        return false;
    }
}
} // namespace

const ToolShapes::Kind& ToolShapes::KindOf(int shape)
{
    return Kinds[shape >= 0 && shape < Count ? shape : DefaultShape];
}

// Half the size minus the maximum is minus the centre: an axis from 2 to 8 shifts by 3 - 8 = -5.
// Along the tool the shift brings the tip to 0 instead: the lowest Y in case 1, the highest Z in
// case 2, the lowest Z otherwise.
Mat4 ToolShapes::Placement(const StlExtents& e, int orientation)
{
    const auto sz = e.Size();
    const auto& mn = e.min;
    const auto& mx = e.max;
    switch (orientation) {
    case 1:
        return Mat4::Translation(sz[0] / 2 - mx[0], -mn[1], sz[2] / 2 - mx[2]);
    case 2:
        return Mat4::Rotation(90, 1, 0, 0) * Mat4::Translation(sz[0] / 2 - mx[0], sz[1] / 2 - mx[1], -mx[2]);
    default:
        return Mat4::Rotation(270, 1, 0, 0) * Mat4::Translation(sz[0] / 2 - mx[0], sz[1] / 2 - mx[1], -mn[2]);
    }
}

ToolShapes::Shape ToolShapes::Load(const std::string& folder, int shape)
{
    Shape out;
    Kind kind = KindOf(shape);
    if (!Read(folder + "/" + kind.file, kind.hasSecond, out)) {
        // The whole table entry is replaced, so the orientation and second-part flag below belong
        // to the default shape, not the one asked for.
        kind = Kinds[DefaultShape];
        out.fellBack = true;
        if (!Read(folder + "/" + kind.file, false, out))
            return out;
    }
    out.empty = false;
    out.hasSecond = kind.hasSecond;
    // Placed by the extents of the second part where there is one.
    out.placement = Placement(out.mesh.solids[kind.hasSecond ? 1 : 0].extents, kind.orientation);
    return out;
}
