/*
 * Checks the geometry behind the tool path view by numbers alone: the machine box with its frames
 * and checker planes, the surface mesh, the projection mathematics and the placement of the
 * coordinate arrows. Machine coordinates (X, Y, Z) become (X, Z, -Y) in view space, so expected
 * values often swap the last two and change a sign. Many tests walk a table of cases. The
 * projection tests take GLU as their reference and use fixed random seeds, so a failure comes back
 * on the next run of the same build.
 */
#include <gtest/gtest.h>

#include <GL/glu.h>

#include <cmath>
#include <random>

#include "coordinates/SurfaceMapping.h"
#include "coordinates/Transformation.h"
#include "parameters/AxisParameters.h"
#include "parameters/GeneralSettings.h"
#include "parameters/MachineKinds.h"
#include "toolpath/CoordFrame.h"
#include "toolpath/MachineBox.h"
#include "toolpath/SurfaceMesh.h"
#include "toolpath/ViewMatrices.h"

namespace {
// The travel is 600 in X, 400 in Y and 180 in Z. No two sizes agree and Y lies wholly above zero,
// so swapped axes or a lost sign of Y change the results below.
AxisParameters Travel()
{
    AxisParameters p;
    p.Axis[0].MinPosition = -100;
    p.Axis[0].MaxPosition = 500;
    p.Axis[1].MinPosition = 20;
    p.Axis[1].MaxPosition = 420;
    p.Axis[2].MinPosition = -150;
    p.Axis[2].MaxPosition = 30;
    return p;
}

// Starts inside out, so the first point replaces both limits; without points it stays that way.
struct Extent {
    float min[3] = {1e30f, 1e30f, 1e30f};
    float max[3] = {-1e30f, -1e30f, -1e30f};
};

Extent ExtentOf(const std::vector<float>& points)
{
    Extent e;
    for (size_t i = 0; i < points.size(); ++i) {
        // The list is flat x, y, z triples, and the index modulo 3 picks the coordinate.
        e.min[i % 3] = std::min(e.min[i % 3], points[i]);
        e.max[i % 3] = std::max(e.max[i % 3], points[i]);
    }
    return e;
}
} // namespace

TEST(MachineBoxTest, ZRangeFollowsTheMachineKind)
{
    GeneralSettings mill;
    GeneralSettings foam;
    foam.MachineType = MachineKinds::FoamCutter;
    foam.FoamWireLen = 800;
    // Without a Z axis the box is given a depth of 10 below zero, whatever travel is set for Z. A
    // foam cutter reaches from 0 up to its wire length; at 800 that exceeds the 600 of X, so the
    // largest axis changes from 0 to 2.
    const struct {
        const char* what;
        const GeneralSettings* general;
        bool hasZ;
        float zLow, zHigh;
        int largest;
    } cases[] = {
        {"mill", &mill, true, -150, 30, 0},
        {"no Z axis", &mill, false, -10, 0, 0},
        {"foam cutter", &foam, false, 0, 800, 2},
    };
    for (const auto& c : cases) {
        const MachineBox b = MachineBox::Build(Travel(), *c.general, c.hasZ);
        EXPECT_EQ(b.zLow, c.zLow) << c.what;
        EXPECT_EQ(b.zHigh, c.zHigh) << c.what;
        EXPECT_EQ(b.xLow, -100) << c.what;
        // Y is stored negated, so the travel 20 to 420 gives a low end of -20 that is greater than
        // the high end of -420; the centre is -220 and the size stays positive.
        EXPECT_EQ(b.yLowNeg, -20) << c.what;
        EXPECT_EQ(b.yHighNeg, -420) << c.what;
        EXPECT_EQ(b.sizeY, 400) << c.what;
        EXPECT_EQ(b.centerYNeg, -220) << c.what;
        EXPECT_EQ(b.sizeZ, c.zHigh - c.zLow) << c.what;
        EXPECT_EQ(b.largestAxis, c.largest) << c.what;
        // For the mill the sizes 600, 400 and 180 give a diagonal of about 743.2 and a size factor
        // of about 1.93.
        EXPECT_FLOAT_EQ(b.diagonal, std::sqrt(600.f * 600 + 400 * 400 + b.sizeZ * b.sizeZ)) << c.what;
        EXPECT_FLOAT_EQ(b.SizeFactor(true), b.diagonal * 2 / 1000 * 1.3f) << c.what;
        // The wire frame spans the box in view space (X, Z, -Y): 12 edges.
        const auto frame = b.WireFrame();
        // An edge is two points of three floats, so 12 edges make 72 values.
        ASSERT_EQ(frame.size(), 12u * 2 * 3) << c.what;
        const Extent e = ExtentOf(frame);
        EXPECT_EQ(e.min[1], c.zLow) << c.what;
        EXPECT_EQ(e.max[1], c.zHigh) << c.what;
        EXPECT_EQ(e.min[2], -420) << c.what;
        EXPECT_EQ(e.max[2], -20) << c.what;
    }
}

TEST(MachineBoxTest, KeepoutFrameOnlyWhenSwitchedOn)
{
    GeneralSettings g;
    g.AtcKeepoutMin = {10, 20, -30};
    g.AtcKeepoutMax = {40, 60, 5};
    // The corners are already set here, so it is the switch and not the size of the zone that
    // decides.
    EXPECT_TRUE(MachineBox::KeepoutFrame(g).empty());
    g.AtcHasKeepout = true;
    const auto frame = MachineBox::KeepoutFrame(g);
    ASSERT_EQ(frame.size(), 12u * 2 * 3);
    const Extent e = ExtentOf(frame);
    // The limits change places with the sign: Y 20 to 60 becomes -60 to -20 in the third
    // coordinate, while Z -30 to 5 moves to the second.
    const float min[3] = {10, -30, -60}, max[3] = {40, 5, -20};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(e.min[k], min[k]) << k;
        EXPECT_EQ(e.max[k], max[k]) << k;
    }
}

TEST(SurfaceMeshTest, RefusesTooFewCellsOrSamples)
{
    // A grid needs (cx + 1) * (cy + 1) samples: 9 for 2 x 2 and 12 for 3 x 2. The 1 x 5 and 5 x 1
    // rows have their full 12 samples and are refused for having a single cell in one direction.
    const struct {
        int cx, cy;
        size_t samples;
        bool valid;
    } cases[] = {{2, 2, 9, true}, {2, 2, 8, false}, {1, 5, 12, false}, {5, 1, 12, false}, {3, 2, 12, true}};
    for (const auto& c : cases) {
        SurfaceMesh mesh;
        mesh.SetSurface(2, 2, std::vector<XyzVector>(9)); // an earlier grid goes in any case
        mesh.SetSurface(c.cx, c.cy, std::vector<XyzVector>(c.samples));
        EXPECT_EQ(mesh.Valid(), c.valid) << c.cx << "x" << c.cy << " " << c.samples;
        // Two triangles per cell, so 3 x 2 cells give 12; a refused grid must not leave the 8 of
        // the earlier one behind.
        EXPECT_EQ(mesh.Triangles().size(), c.valid ? size_t(2 * c.cx * c.cy) : 0u);
    }
}

TEST(SurfaceMeshTest, SteepCellsAboveTheSlopeLimit)
{
    // 3 x 2 cells of 10 mm; the rise of one node decides the cells next to it.
    const struct {
        // On a 10 mm cell a rise of 5.5 is still accepted and 5.6 is steep, so the limit lies
        // between them. The -6 row shows that a fall counts like a rise.
        double rise;
        bool steep;
    } cases[] = {{5.5, false}, {5.6, true}, {-6, true}, {0, false}};
    for (const auto& c : cases) {
        std::vector<XyzVector> grid;
        // Samples run along X first, then Y. With four nodes in a row, the raised node (1, 0) has
        // index 1.
        for (int j = 0; j <= 2; ++j)
            for (int i = 0; i <= 3; ++i)
                grid.emplace_back(10.0 * i, 10.0 * j, i == 1 && j == 0 ? c.rise : 0.0);
        SurfaceMesh mesh;
        mesh.SetSurface(3, 2, grid);
        ASSERT_TRUE(mesh.Valid());
        EXPECT_EQ(mesh.IsSteep(0, 0), c.steep) << c.rise; // rises towards +X
        EXPECT_EQ(mesh.IsSteep(1, 0), c.steep) << c.rise; // falls from it
        EXPECT_FALSE(mesh.IsSteep(2, 1)) << c.rise;
        // Cells come i outer, j inner: cell (1, 0) is the third pair.
        const auto tris = mesh.Triangles();
        EXPECT_EQ(tris[4].steep, c.steep);
        // Cell (2, 1) starts at 2 * (2 * 2 + 1) = 10; it does not touch the raised node.
        EXPECT_FALSE(tris[10].steep);
    }
}

TEST(SurfaceMeshTest, TrianglesAreInViewSpaceWithUpwardNormals)
{
    std::vector<XyzVector> grid;
    for (int j = 0; j <= 2; ++j)
        for (int i = 0; i <= 2; ++i)
            grid.emplace_back(i, j, 0.1 * i); // tilted about Y
    SurfaceMesh mesh;
    mesh.SetSurface(2, 2, grid);
    const auto tris = mesh.Triangles();
    ASSERT_EQ(tris.size(), 8u);
    // P(0,0), P(0,1), P(1,1) as (X, Z, -Y).
    EXPECT_DOUBLE_EQ(tris[0].corner[1].z, -1);
    EXPECT_DOUBLE_EQ(tris[0].corner[2].y, 0.1);
    // The tilt makes the normals lean in X, but they must still point up; a normal turned the
    // wrong way would give a negative y here.
    for (const auto& t : tris)
        EXPECT_GT(t.normal.y, 0); // view y is machine Z
}

TEST(SurfaceMeshTest, SurfaceMappingDisplaysIntoTheMesh)
{
    // The mapping is shared by the whole program, so it is cleared before use in case something
    // else filled it.
    SurfaceMapping& map = TheSurfaceMapping();
    map.Clear();
    // Three points across 100 stand 50 apart, so the value set at (1, 1) raises the node at X 50,
    // Y 50.
    ASSERT_TRUE(map.SetBoundaries(0, 0, 100, 100, 3, 3));
    map.SetValue(1, 1, 1.0);
    Transformation t;
    AxisVector off;
    off[0] = 1000;
    t.SetOffset(off);
    t.SetMapping(true);
    SurfaceMesh mesh;
    map.DisplaySurface(t, mesh);
    ASSERT_TRUE(mesh.Valid());
    EXPECT_EQ(mesh.CellsX(), 40);
    EXPECT_EQ(mesh.CellsY(), 40);
    // The mesh begins 50 outside the mapped area: 1000 - 50 = 950 in X with the work offset.
    // Twenty cells later it is at 1050, a step of 5 per cell, which is the raised node and
    // therefore has height 1.
    EXPECT_DOUBLE_EQ(mesh.Sample(0, 0).x, 950);
    EXPECT_DOUBLE_EQ(mesh.Sample(0, 0).y, -50);
    EXPECT_DOUBLE_EQ(mesh.Sample(20, 20).x, 1050);
    EXPECT_NEAR(mesh.Sample(20, 20).z, 1.0, 1e-12);
    t.SetMapping(false);
    map.Clear();
    // With the mapping switched off and the map cleared, displaying must empty the mesh and not
    // leave the last surface in it.
    map.DisplaySurface(t, mesh);
    EXPECT_FALSE(mesh.Valid());
}

namespace {
// Sixteen independent entries, so the last row is not that of a plain rotation or shift and the
// division by w is tested as well. The generator comes by reference, so successive calls continue
// its sequence.
ViewMatrices::Matrix RandomMatrix(std::mt19937& rng)
{
    std::uniform_real_distribution<double> d(-2, 2);
    ViewMatrices::Matrix m;
    for (double& v : m)
        v = d(rng);
    return m;
}

void ExpectRelative(double a, double b, const char* what)
{
    // The tolerance is relative for large values and absolute below 1: for b = 500 it allows 5e-7,
    // for b = 0.01 it allows 1e-9.
    EXPECT_LE(std::fabs(a - b), 1e-9 * std::max(1.0, std::fabs(b))) << what << " " << a << " vs " << b;
}
} // namespace

TEST(ViewMatricesTest, ProjectionAgreesWithGlu)
{
    std::mt19937 rng(26);
    std::uniform_real_distribution<double> d(-50, 50);
    // The same viewport is given in both forms and the two must agree. Its corner is not at zero,
    // so forgetting the origin would shift the results by 3 and 5.
    const ViewMatrices::Viewport vp = {3, 5, 640, 480};
    const GLint glvp[4] = {3, 5, 640, 480};
    for (int n = 0; n < 200; ++n) {
        const auto mv = RandomMatrix(rng);
        const auto pr = RandomMatrix(rng);
        const ViewMatrices::Point obj = {d(rng), d(rng), d(rng)};
        double wx, wy, wz;
        ASSERT_EQ(gluProject(obj[0], obj[1], obj[2], mv.data(), pr.data(), glvp, &wx, &wy, &wz), GL_TRUE);
        const auto win = ViewMatrices::Project(obj, mv, pr, vp);
        ASSERT_TRUE(win.has_value());
        ExpectRelative((*win)[0], wx, "x");
        ExpectRelative((*win)[1], wy, "y");
        ExpectRelative((*win)[2], wz, "z");

        // The window point lies within 250 to 350 and 150 to 250, inside the viewport, at a fixed
        // depth of 0.3.
        const ViewMatrices::Point w = {d(rng) + 300, d(rng) + 200, 0.3};
        double ox, oy, oz;
        ASSERT_EQ(gluUnProject(w[0], w[1], w[2], mv.data(), pr.data(), glvp, &ox, &oy, &oz), GL_TRUE);
        const auto back = ViewMatrices::Unproject(w, mv, pr, vp);
        ASSERT_TRUE(back.has_value());
        // Unprojection amplifies rounding of near-singular products; compare scaled.
        const double size = std::max({1.0, std::fabs(ox), std::fabs(oy), std::fabs(oz)});
        EXPECT_NEAR((*back)[0] / size, ox / size, 1e-9);
        EXPECT_NEAR((*back)[1] / size, oy / size, 1e-9);
        EXPECT_NEAR((*back)[2] / size, oz / size, 1e-9);
    }
}

TEST(ViewMatricesTest, InverseTimesMatrixIsIdentity)
{
    std::mt19937 rng(7);
    for (int n = 0; n < 100; ++n) {
        const auto m = RandomMatrix(rng);
        const auto inv = ViewMatrices::Invert(m);
        ASSERT_TRUE(inv.has_value());
        // In a flat 4 x 4 array the diagonal sits at 0, 5, 10 and 15, the multiples of 5, in row
        // or column order alike.
        const auto id = ViewMatrices::Multiply(m, *inv);
        for (size_t k = 0; k < 16; ++k)
            EXPECT_NEAR(id[k], k % 5 == 0 ? 1.0 : 0.0, 1e-9) << n << " " << k;
    }
}

TEST(ViewMatricesTest, SingularMatricesFail)
{
    ViewMatrices::Matrix zero{};
    ViewMatrices::Matrix rankThree = {1, 2, 3, 4, 2, 4, 6, 8, 0, 1, 0, 0, 0, 0, 1, 0}; // column 1 = 2 x column 0
    ViewMatrices::Matrix identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    EXPECT_FALSE(ViewMatrices::Invert(zero));
    EXPECT_FALSE(ViewMatrices::Invert(rankThree));
    const ViewMatrices::Viewport vp = {0, 0, 100, 100};
    // Unprojecting needs the inverse of the matrix product, and a product with a singular factor
    // is singular too.
    EXPECT_FALSE(ViewMatrices::Unproject({50, 50, 0.5}, rankThree, identity, vp));
    // w = 0: the point lies in the projection's vanishing plane.
    ViewMatrices::Matrix flat = identity;
    // Entry 15 was the last nonzero one in the row that yields w, so w becomes 0 for whatever
    // point is projected and the division is impossible.
    flat[15] = 0;
    EXPECT_FALSE(ViewMatrices::Project({1, 1, 1}, identity, flat, vp));
    EXPECT_EQ(ViewMatrices::ClampInt(-3, 0, 9), 0);
    EXPECT_EQ(ViewMatrices::ClampInt(12, 0, 9), 9);
    EXPECT_EQ(ViewMatrices::ClampInt(4, 0, 9), 4);
}

TEST(CoordFrameTest, ArrowsFollowTheWorkOriginAndRotation)
{
    Transformation t;
    AxisVector off;
    off[0] = 100;
    off[1] = -20;
    off[2] = 5;
    t.SetOffset(off);
    CoordFrame frame;
    frame.Update(t);
    EXPECT_DOUBLE_EQ(frame.origin.x, 100);
    EXPECT_DOUBLE_EQ(frame.origin.y, -20);
    EXPECT_DOUBLE_EQ(frame.origin.z, 5);
    const Mat4 identity;
    for (int k = 0; k < 16; ++k)
        EXPECT_NEAR(frame.turn.m[k], identity.m[k], 1e-6) << k;

    // G68 by 90 degrees about Z: work +X runs along machine +Y (view -z),
    // work +Y along machine -X, Z stays up.
    ASSERT_TRUE(t.SetRotation(2, 90, XyzVector(0, 0, 0)));
    frame.Update(t);
    // Stored column by column, these are the images of the view's x, y and z axes. The third one
    // is work -Y; as work +Y runs along machine -X, it points to +X.
    const float want[16] = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1};
    for (int k = 0; k < 16; ++k)
        EXPECT_NEAR(frame.turn.m[k], want[k], 1e-6) << k;
}

TEST(MachineBoxTest, CheckerPlanesStayInsideTheBoxAndAlternate)
{
    GeneralSettings g;
    // With a tile of 18, 600 / 18 and 400 / 18 leave 33 and 22 whole tiles. A tile of 40 divides
    // both sides exactly, 15 by 10, and there one fewer each way is expected.
    const struct {
        bool hasZ;
        float tile;
        size_t floorTiles;
        int planes;
    } cases[] = {{false, 40, 14u * 9u, 1}, {true, 18, 33u * 22u, 3}};
    for (const auto& c : cases) {
        const MachineBox b = MachineBox::Build(Travel(), g, c.hasZ);
        EXPECT_FLOAT_EQ(b.TileSize(), c.tile);
        const auto tiles = b.CheckerPlanes();
        size_t floor = 0;
        int axes = 0;
        for (size_t i = 0; i < tiles.size(); ++i) {
            const auto& t = tiles[i];
            for (const auto& p : t.corners) {
                // The margin of 1e-3 absorbs float rounding in tile corners that lie on the edge
                // of the box.
                EXPECT_GE(p[0], b.xLow - 1e-3f);
                EXPECT_LE(p[0], b.xHigh + 1e-3f);
                EXPECT_GE(p[1], b.zLow - 1e-3f);
                EXPECT_LE(p[1], b.zHigh + 1e-3f);
                EXPECT_LE(p[2], b.yLowNeg + 1e-3f);
                EXPECT_GE(p[2], b.yHighNeg - 1e-3f);
            }
            if (t.normal[1] != 0)
                ++floor;
            // Collects the directions of the planes as bits 1, 2 and 4. The floor alone gives 2,
            // and three planes give 1 + 2 + 4 = 7.
            axes |= (t.normal[0] != 0 ? 1 : 0) | (t.normal[1] != 0 ? 2 : 0) | (t.normal[2] != 0 ? 4 : 0);
            // Neighbours in a row shade differently.
            const bool sameFloorColumn = i > 0 && tiles[i - 1].corners[0][0] == t.corners[0][0] &&
                                         tiles[i - 1].normal[1] != 0 && t.normal[1] != 0;
            if (sameFloorColumn) {
                // The two shades are told apart by the sign of the normal, so neighbours must have
                // opposite ones.
                EXPECT_EQ(tiles[i - 1].normal[1], -t.normal[1]) << i;
            }
        }
        EXPECT_EQ(floor, c.floorTiles) << c.hasZ;
        EXPECT_EQ(axes, c.planes == 1 ? 2 : 7) << c.hasZ;
    }
}
