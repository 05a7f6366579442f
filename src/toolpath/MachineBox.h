#pragma once

#include <vector>

class AxisParameters;
class GeneralSettings;

// The machine's travel range as the view draws it (machine X, Y negated, Z)
// and the camera sizes that follow from it.
struct MachineBox {
    float xLow = 0, xHigh = 0;
    float yLowNeg = 0, yHighNeg = 0;
    float zLow = 0, zHigh = 0;
    float sizeX = 0, sizeY = 0, sizeZ = 0;
    float centerX = 0, centerYNeg = 0, centerZ = 0;
    int largestAxis = 0;
    float diagonal = 0;
    bool hasZ = true;

    // X, Y, Z channels 0, 1, 2; a foam cutter's Z spans the wire.
    static MachineBox Build(const AxisParameters& axes, const GeneralSettings& general, bool hasZ);

    bool operator==(const MachineBox&) const = default;

    float CameraDistance() const { return 2 * diagonal; }
    float SizeFactor(bool view3d) const { return CameraDistance() / 1000 * (view3d ? 1.3f : 1.0f); }

    // Line pairs in view space (x, y, z = X, Z, -Y), three floats a point.
    std::vector<float> WireFrame() const;
    static std::vector<float> KeepoutFrame(const GeneralSettings& general);

    // One checker tile: four corners in view space and a normal of +1 or -1
    // along the plane's axis, alternating, so the lights shade a checker board.
    struct Tile {
        float corners[4][3];
        float normal[3];
    };
    float TileSize() const;
    // The floor, and with a Z axis the walls at X low and Y high. Tiles that
    // would reach past the box are left out.
    std::vector<Tile> CheckerPlanes() const;
};
