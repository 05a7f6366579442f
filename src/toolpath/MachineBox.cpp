#include "toolpath/MachineBox.h"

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
    b.sizeY = static_cast<float>(y.MaxPosition - y.MinPosition);
    b.sizeZ = b.zHigh - b.zLow;
    b.centerX = (b.xLow + b.xHigh) / 2;
    b.centerYNeg = (b.yLowNeg + b.yHighNeg) / 2;
    b.centerZ = (b.zLow + b.zHigh) / 2;
    const float sizes[3] = {std::fabs(b.sizeX), std::fabs(b.sizeY), std::fabs(b.sizeZ)};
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
