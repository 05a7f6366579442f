#include "toolpath/ViewFit.h"

#include <algorithm>
#include <cmath>

#include "toolpath/ViewState.h"

namespace ViewFit {
namespace {
constexpr double DegToRad = 0.017453292519943295;
constexpr float MaxFlatScale = 100.0f;

// The scale at which size units take the share of pixels the margin leaves.
float ScaleFor(float size, int pixels)
{
    if (!(size > 0) || pixels <= 0)
        return MaxFlatScale;
    return static_cast<float>(pixels) * (1 - 2 * Margin) / size;
}
} // namespace

float Extents::Radius() const
{
    const float r = std::sqrt(Size(0) * Size(0) + Size(1) * Size(1) + Size(2) * Size(2)) / 2;
    return std::max(r, MinRadius);
}

bool Extents::IsPoint() const
{
    return std::max({Size(0), Size(1), Size(2)}) < PointSize;
}

Extents Extents::Framed() const
{
    const float largest = std::max({Size(0), Size(1), Size(2)});
    // An axis counts as spread when it reaches a tenth of the largest.
    bool spread[3];
    int spreads = 0;
    for (int i = 0; i < 3; ++i) {
        spread[i] = largest >= PointSize && Size(i) >= largest / 10;
        spreads += spread[i] ? 1 : 0;
    }
    if (spreads >= 2)
        return *this;
    Extents e = *this;
    for (int i = 0; i < 3; ++i)
        if (!spread[i] && Size(i) < MinSize) {
            e.min[i] = Center(i) - MinSize / 2;
            e.max[i] = Center(i) + MinSize / 2;
        }
    return e;
}

Flat FitFlat(int mode, const Extents& part, int width, int height)
{
    const Extents e = part.Framed();
    // Screen axes: X right and Y up (top), X and Z (front), Y and Z (right).
    const int across = mode == ViewState::ViewRight ? 1 : 0;
    const int up = mode == ViewState::ViewTop ? 1 : 2;
    Flat f;
    f.panX = -e.Center(across);
    f.panY = -e.Center(up);
    f.scale = std::min({ScaleFor(e.Size(across), width), ScaleFor(e.Size(up), height), MaxFlatScale});
    float reach = 0;
    for (int i = 0; i < 3; ++i)
        reach = std::max({reach, std::fabs(e.min[i]), std::fabs(e.max[i])});
    f.depth = std::max(f.depth, 2 * reach + 1);
    return f;
}

Perspective Fit3d(const Extents& part, int width, int height, float fieldOfView, const Mat4& turn)
{
    const Extents e = part.Framed();
    Perspective p;
    for (int i = 0; i < 3; ++i)
        p.center[i] = e.Center(i);
    const double aspect = height > 0 && width > 0 ? static_cast<double>(width) / height : 1.0;
    const double tanV = std::tan(fieldOfView * DegToRad / 2) * (1 - 2 * Margin);
    const double tanH = tanV * aspect;
    const double radius = e.Radius();
    // The corners as the eye sees them, about the centre.
    double corners[8][3];
    for (int c = 0; c < 8; ++c) {
        const float x = (c & 1 ? e.max[0] : e.min[0]) - p.center[0];
        const float y = (c & 2 ? e.max[1] : e.min[1]) - p.center[1];
        const float z = (c & 4 ? e.max[2] : e.min[2]) - p.center[2];
        const float view[3] = {x, z, -y};
        float eye[3];
        turn.Transform(view, eye);
        std::copy(eye, eye + 3, corners[c]);
    }
    // The eye looks down -z from pan (x, y) and distance d: a corner stands
    // d - z away and must stay within the view's angle there.
    double pan[2] = {0, 0}, distance = 0;
    const double tans[2] = {tanH, tanV};
    auto nearestFit = [&] {
        distance = 1.5 * radius; // a part seen edge-on still keeps the eye outside it
        for (const auto& c : corners)
            for (int a = 0; a < 2; ++a)
                distance = std::max(distance, c[2] + std::fabs(c[a] + pan[a]) / tans[a]);
    };
    // Perspective draws the near end larger: the pan centres the picture, not the middle of the part.
    for (int round = 0; round < 6; ++round) {
        nearestFit();
        for (int a = 0; a < 2; ++a) {
            double low = 1e300, high = -1e300;
            for (const auto& c : corners) {
                const double t = (c[a] + pan[a]) / (distance - c[2]);
                low = std::min(low, t);
                high = std::max(high, t);
            }
            pan[a] -= (low + high) / 2 * distance;
        }
    }
    nearestFit();
    p.panX = static_cast<float>(pan[0]);
    p.panY = static_cast<float>(pan[1]);
    p.eyeDistance = static_cast<float>(distance);
    // Whatever way the part turns about its centre it stays between the planes;
    // the near plane stays far enough out to keep the depth buffer's precision.
    p.nearPlane = static_cast<float>(std::max((distance - radius) * 0.99, distance / 100));
    p.farPlane = static_cast<float>((distance + radius) * 1.01);
    return p;
}

} // namespace ViewFit
