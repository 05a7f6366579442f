/*
 * Turns the axis limits into a box in view space, then derives the line and tile geometry drawn
 * from it. Build fills the fields that WireFrame, TileSize and CheckerPlanes read, so it comes
 * first. Y is stored negated, which makes yLowNeg the larger of the two Y values when the limits
 * are in order.
 */
#include "toolpath/MachineBox.h"

#include <algorithm>
#include <cmath>

#include "parameters/AxisParameters.h"
#include "parameters/GeneralSettings.h"
#include "parameters/MachineKinds.h"

namespace {
// Edges of a box given by two corners in view space.
std::vector<float> BoxEdges(float x0, float y0, float z0, float x1, float y1, float z1)
{
    const float xs[2] = {x0, x1}, ys[2] = {y0, y1}, zs[2] = {z0, z1};
    std::vector<float> out;
    auto corner = [&](int i) {
        out.push_back(xs[i & 1]);
        out.push_back(ys[(i >> 1) & 1]);
        out.push_back(zs[(i >> 2) & 1]);
    };
    // Bits 0, 1 and 2 of a corner number choose the x, y and z end. Joining each corner to those
    // with one more bit set gives each of the 12 edges once: corner 1 pairs with 3 and 5, while 3
    // to 1 is skipped because that bit is already set. The result is 24 points, 72 floats.
    for (int a = 0; a < 8; ++a)
        for (int bit = 1; bit < 8; bit <<= 1)
            if (!(a & bit)) {
                corner(a);
                corner(a | bit);
            }
    return out;
}
} // namespace

MachineBox MachineBox::Build(const AxisParameters& axes, const GeneralSettings& general, bool hasZ)
{
    MachineBox b;
    const AxisParams& x = axes.Axis[0];
    const AxisParams& y = axes.Axis[1];
    const AxisParams& z = axes.Axis[2];
    b.hasZ = hasZ;
    b.xLow = static_cast<float>(x.MinPosition);
    b.xHigh = static_cast<float>(x.MaxPosition);
    // Y limits of 0 and 300 become 0 and -300.
    b.yLowNeg = static_cast<float>(-y.MinPosition);
    b.yHighNeg = static_cast<float>(-y.MaxPosition);
    if (general.MachineType == MachineKinds::FoamCutter) {
        b.zLow = 0;
        b.zHigh = static_cast<float>(general.FoamWireLen);
    } else if (!hasZ) {
        b.zLow = -10;
        b.zHigh = 0;
    } else {
        b.zLow = static_cast<float>(z.MinPosition);
        b.zHigh = static_cast<float>(z.MaxPosition);
    }
    b.sizeX = b.xHigh - b.xLow;
    // Taken from the limits themselves, as yHighNeg - yLowNeg would come out negative.
    b.sizeY = static_cast<float>(y.MaxPosition - y.MinPosition);
    b.sizeZ = b.zHigh - b.zLow;
    b.centerX = (b.xLow + b.xHigh) / 2;
    b.centerYNeg = (b.yLowNeg + b.yHighNeg) / 2;
    b.centerZ = (b.zLow + b.zHigh) / 2;
    const float sizes[3] = {std::fabs(b.sizeX), std::fabs(b.sizeY), std::fabs(b.sizeZ)};
    // A strict comparison: of equal sizes the earlier axis wins.
    for (int i = 1; i < 3; ++i)
        if (sizes[i] > sizes[b.largestAxis])
            b.largestAxis = i;
    b.diagonal = std::sqrt(b.sizeX * b.sizeX + b.sizeY * b.sizeY + b.sizeZ * b.sizeZ);
    return b;
}

std::vector<float> MachineBox::WireFrame() const
{
    return BoxEdges(xLow, zLow, yLowNeg, xHigh, zHigh, yHighNeg);
}

std::vector<float> MachineBox::KeepoutFrame(const GeneralSettings& general)
{
    if (!general.AtcHasKeepout)
        return {};
    const XyzVector& a = general.AtcKeepoutMin;
    const XyzVector& c = general.AtcKeepoutMax;
    return BoxEdges(static_cast<float>(a.x), static_cast<float>(a.z), static_cast<float>(-a.y), static_cast<float>(c.x),
                    static_cast<float>(c.z), static_cast<float>(-c.y));
}

float MachineBox::TileSize() const
{
    // The shortest side sets the tile, a tenth of it, so the tiles are square and the same on
    // every plane. Without a Z axis the nominal depth of 10 is left out, or it would force tiles
    // of 1.
    const float across = std::min(sizeX, sizeY);
    return (hasZ ? std::min(across, sizeZ) : across) / 10;
}

std::vector<MachineBox::Tile> MachineBox::CheckerPlanes() const
{
    std::vector<Tile> tiles;
    const float t = TileSize();
    // Written this way round to catch NaN as well as zero and negative sizes; with a step of 0 the
    // loops below would never end.
    if (!(t > 0))
        return tiles;
    // One plane: u and v run along two view axes from their starts, steps of
    // +t (u) and +t or -t (v); the tile covers the step it takes.
    auto plane = [&](int uAxis, float u0, float uEnd, int vAxis, float v0, float vEnd, float vStep, int nAxis,
                     float at) {
        bool rowSign = true;
        // The comparison is strict, so a tile that just meets the end is left out too: 0 to 100 in
        // steps of 10 gives nine. Each row starts with the opposite sign of the one before, which
        // staggers the colours.
        for (float u = u0; uEnd > u + t; u += t, rowSign = !rowSign) {
            bool sign = rowSign;
            for (float v = v0; vStep > 0 ? vEnd > v + t : vEnd < v - t; v += vStep, sign = !sign) {
                Tile tile{};
                const float us[4] = {u, u + t, u + t, u};
                const float vs[4] = {v, v, v + vStep, v + vStep};
                for (int c = 0; c < 4; ++c) {
                    tile.corners[c][uAxis] = us[c];
                    tile.corners[c][vAxis] = vs[c];
                    tile.corners[c][nAxis] = at;
                }
                tile.normal[nAxis] = sign ? 1.0f : -1.0f;
                tiles.push_back(tile);
            }
        }
    };
    if (hasZ) {
        plane(1, zLow, zHigh, 2, yLowNeg, yHighNeg, -t, 0, xLow); // wall at X low
        plane(0, xLow, xHigh, 1, zLow, zHigh, t, 2, yHighNeg);    // wall at Y high
    }
    plane(0, xLow, xHigh, 2, yLowNeg, yHighNeg, -t, 1, zLow); // floor
    return tiles;
}
