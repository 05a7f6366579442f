/*
 * Builds the tool shapes, the logo and the arrow as triangle meshes from short lists of radius and
 * height. Turn sweeps such a profile about the upright axis, and Add stores the triangles as one
 * solid of a mesh. For a tool, Shape first moves the main part by the inverse of the view's
 * placement. All ties each profile to a shape index, which also selects the file name and the
 * placement, so the numbers there must match ToolShapes::KindOf.
 */
#include "ShapeModels.h"

#include <array>
#include <cmath>
#include <numbers>

#include "toolpath/ToolShapes.h"
#include "toolpath/ViewMatrices.h"

namespace ShapeModels {
namespace {
using Point = std::array<float, 3>;
struct RH {
    float r, h;
};
using Profile = std::vector<RH>;
using Triangles = std::vector<std::array<Point, 3>>;

// Turns a profile (radius, height) about the upright axis; view space, the
// tip at height 0. flat squeezes the depth (a knife blade).
Triangles Turn(const Profile& p, float flat = 1, int segments = 24)
{
    Triangles out;
    auto at = [&](const RH& q, int s) {
        const double a = 2 * std::numbers::pi * s / segments;
        // Height is y and depth is z, so flat scales z alone: a quarter turn of radius 3 at height
        // 5 gives (0, 5, -3).
        return Point{q.r * static_cast<float>(std::cos(a)), q.h, -q.r * flat * static_cast<float>(std::sin(a))};
    };
    for (size_t i = 0; i + 1 < p.size(); ++i)
        for (int s = 0; s < segments; ++s) {
            // This corner order faces outward only if the profile runs from the bottom up; it must
            // also start and end at radius 0 to close the solid.
            const Point a = at(p[i], s), b = at(p[i], s + 1), c = at(p[i + 1], s + 1), d = at(p[i + 1], s);
            // At radius 0 the two corners of that ring coincide, so the triangle would have no
            // area. A cylinder thus gets 24 triangles for each end and 48 for its side.
            if (p[i].r > 0)
                out.push_back({a, b, c});
            if (p[i + 1].r > 0)
                out.push_back({a, c, d});
        }
    return out;
}

// A sphere of radius r centred at height h.
Profile Ball(float r, float h, float from = 0, float to = 180)
{
    Profile p;
    // Steps of 15 degrees, with a margin for rounding at the end: 0 to 90 gives 7 points, from {0,
    // h - r} to {r, h}.
    for (float deg = from; deg <= to + 0.01f; deg += 15) {
        const float a = deg * std::numbers::pi_v<float> / 180;
        p.push_back({r * std::sin(a), h - r * std::cos(a)});
    }
    return p;
}

Profile Join(Profile a, const Profile& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

void Add(StlMesh& mesh, const Triangles& tris, const ViewMatrices::Matrix* toModel)
{
    mesh.StartSolid();
    for (const auto& t : tris) {
        float corners[9];
        for (int v = 0; v < 3; ++v) {
            std::array<double, 4> q = {t[v][0], t[v][1], t[v][2], 1};
            if (toModel)
                q = ViewMatrices::Transform(*toModel, q);
            for (int k = 0; k < 3; ++k)
                corners[3 * v + k] = static_cast<float>(q[static_cast<size_t>(k)]);
        }
        // The normal is passed as zero, which leaves the facing to the corner order made by Turn.
        const float none[3] = {0, 0, 0};
        mesh.AddFacet(none, corners);
    }
}

ViewMatrices::Matrix ToDouble(const Mat4& m)
{
    ViewMatrices::Matrix d;
    for (size_t k = 0; k < 16; ++k)
        d[k] = m.m[k];
    return d;
}

// The main part is stored so that the view's placement stands it upright;
// a second part is stored upright, as it is drawn unplaced.
StlMesh Shape(int index, const Triangles& main, const Triangles& second = {})
{
    const ToolShapes::Kind& kind = ToolShapes::KindOf(index);
    StlMesh upright;
    // A shape with a second part is placed by the extents of that part, not of the main one.
    Add(upright, second.empty() ? main : second, nullptr);
    const auto place = ToDouble(ToolShapes::Placement(upright.solids[0].extents, kind.orientation));
    const auto toModel = *ViewMatrices::Invert(place);
    StlMesh mesh;
    Add(mesh, main, &toModel);
    // The kind decides, not the argument: All has to pass a second part for exactly the kinds that
    // have one, or an empty solid is stored.
    if (kind.hasSecond)
        Add(mesh, second, nullptr);
    return mesh;
}

Profile Cylinder(float r, float h0, float h1)
{
    return {{0, h0}, {r, h0}, {r, h1}, {0, h1}};
}
} // namespace

std::vector<Model> All()
{
    const Triangles plain = Turn(Cylinder(3, 0, 65));
    const Triangles shank = Turn(Cylinder(1.5f, 4, 65));
    std::vector<Model> out;
    auto add = [&](int i, const Triangles& main, const Triangles& second = {}) {
        out.push_back({ToolShapes::KindOf(i).file, Shape(i, main, second)});
    };
    add(0, plain);
    add(1, Turn({{0, 0}, {3, 0}, {3, 20}, {2.6f, 21}, {2.6f, 23}, {3, 24}, {3, 65}, {0, 65}}));
    add(2, Turn({{0, 0}, {3, 1.8f}, {3, 65}, {0, 65}}));
    add(3, Turn(Join(Ball(3, 3, 0, 90), {{3, 25}, {0, 25}})), Turn(Cylinder(3, 25, 65)));
    add(4, Turn({{0, 0}, {3, 5}, {3, 65}, {0, 65}}));
    add(5, Turn(Cylinder(3, 0, 2)), Turn(Cylinder(1.2f, 2, 65)));
    add(6, Turn({{0, 0}, {2, 0}, {2.7f, 0.3f}, {3, 1}, {3, 65}, {0, 65}}));
    add(7, Turn(Ball(3, 3)), Turn(Cylinder(1.2f, 5.5f, 65)));
    // The shank starts at 5.5, inside the ball, whose surface at radius 1.2 lies near 5.7, so no
    // gap shows.
    add(8, Turn({{0, 0}, {3, 3}, {0, 3}}), Turn(Cylinder(1.5f, 3, 65)));
    add(9, Turn({{0, 0}, {3, 0}, {1.5f, 4}, {0, 4}}), shank);
    add(10, Turn({{0, 0}, {2.6f, 0}, {3, 0.5f}, {3, 65}, {0, 65}}));
    add(11, Turn({{0, 0}, {2.2f, 1.5f}, {2.2f, 20}, {3, 22}, {3, 65}, {0, 65}}));
    add(12, Turn({{0, 0}, {0.8f, 1}, {0.8f, 3}, {3, 5}, {3, 65}, {0, 65}}));
    add(13, Turn({{0, 0}, {3, 8}, {3, 65}, {0, 65}}, 0.15f, 4));
    // Four segments and a depth factor of 0.15 make a flat diamond section, 6 wide and 0.9 deep.
    add(14, Turn(Join(Cylinder(3, 0, 10), {{0, 10}, {1.5f, 10}, {1.5f, 65}, {0, 65}})));
    add(15, Turn(Cylinder(0.5f, 0, 65), 1, 8));
    add(16, Turn({{0, 0}, {3, 10}, {0.5f, 10}, {0.5f, 65}, {0, 65}}));
    add(17, Turn({{0, 0}, {3, 3}, {3, 65}, {0, 65}}));

    StlMesh logo;
    Add(logo, Turn({{0, 0}, {30, 0}, {30, 4}, {20, 4}, {20, 8}, {10, 8}, {10, 12}, {0, 12}}, 1, 48), nullptr);
    out.push_back({"logo.stl", logo});
    // Sized so that the view's arrow scale gives arrows of about 50 pixels.
    StlMesh arrow;
    Add(arrow, Turn({{0, 0}, {3, 0}, {3, 40}, {7.5f, 40}, {0, 60}}, 1, 16), nullptr);
    out.push_back({"arrow.stl", arrow});
    return out;
}
} // namespace ShapeModels
