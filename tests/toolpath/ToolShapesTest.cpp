/*
 * Checks how tool shapes stored as STL files are looked up, read and placed so that the tool
 * stands on the origin with its length along +Y. The placement tests need only extents and the
 * shape table, while the fixture tests write files into a temporary folder and load them back by
 * shape number. The files must be in place before ToolShapes::Load runs, since what it finds there
 * decides between the shape itself, the default and an empty result.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ShapeModels.h"
#include "StlFiles.h"
#include "toolpath/StlWriter.h"
#include "toolpath/ToolShapes.h"

namespace {
// Extents of a 6 x 65 tool lying along the given axis, moved off the origin.
StlExtents ModelledAlong(int axis, float offset)
{
    StlExtents e;
    for (int k = 0; k < 3; ++k) {
        const float len = k == axis ? 65.0f : 6.0f;
        // Each axis starts 7 further on than the one before, so centring one axis by another's
        // extents shows up. For axis 2 and offset -40 the minima are -40, -33, -26 and the maxima
        // -34, -27, 39.
        e.min[static_cast<size_t>(k)] = offset + 7.0f * static_cast<float>(k);
        e.max[static_cast<size_t>(k)] = e.min[static_cast<size_t>(k)] + len;
    }
    return e;
}

// Sends the box's corners through the matrix and compares only the bounds of the results, so it
// does not matter which corner lands where after a turn. The 6 wide sides must end centred on X
// and Z, and the 65 long side must run up from Y 0.
void ExpectUprightAtOrigin(const Mat4& m, const StlExtents& e, const char* what)
{
    float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
    // The bits of c choose min or max for each axis: c = 5 takes max X, min Y and max Z.
    for (int c = 0; c < 8; ++c) {
        const float p[3] = {(c & 1) ? e.max[0] : e.min[0], (c & 2) ? e.max[1] : e.min[1],
                            (c & 4) ? e.max[2] : e.min[2]};
        float q[3];
        m.Transform(p, q);
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], q[k]);
            hi[k] = std::max(hi[k], q[k]);
        }
    }
    const float wantLo[3] = {-3, 0, -3}, wantHi[3] = {3, 65, 3};
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(lo[k], wantLo[k], 1e-4) << what << " axis " << k;
        EXPECT_NEAR(hi[k], wantHi[k], 1e-4) << what << " axis " << k;
    }
}

class ToolShapesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The test's name is part of the path, so tests of this fixture do not share a folder that
        // TearDown deletes whole.
        m_dir = std::filesystem::temp_directory_path() /
                ("toolshapes-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }
    void Write(const std::string& name, const std::string& data)
    {
        // The unnamed stream is closed at the end of this statement, so the data is on disk before
        // a Load. Binary mode keeps newline translation from altering binary STL bytes.
        std::ofstream(m_dir / name, std::ios::binary) << data;
    }
    std::filesystem::path m_dir;
};
} // namespace

TEST(ToolShapePlacementTest, EveryOrientationStandsTheToolOnItsTip)
{
    const struct {
        const char* what;
        int orientation;
        int axis;
    } cases[] = {{"modelled along z", 0, 2}, {"modelled along y", 1, 1}, {"modelled down z", 2, 2}};
    for (const auto& c : cases)
        for (float offset : {0.0f, -40.0f, 12.5f})
            ExpectUprightAtOrigin(ToolShapes::Placement(ModelledAlong(c.axis, offset), c.orientation),
                                  ModelledAlong(c.axis, offset), c.what);
}

TEST(ToolShapePlacementTest, TableNamesEighteenShapes)
{
    EXPECT_STREQ(ToolShapes::KindOf(1).file, "endmill.stl");
    EXPECT_EQ(ToolShapes::KindOf(1).orientation, 1);
    EXPECT_TRUE(ToolShapes::KindOf(3).hasSecond);
    EXPECT_EQ(ToolShapes::KindOf(13).orientation, 2);
    EXPECT_STREQ(ToolShapes::KindOf(18).file, "default.stl");
    // A number outside the table gets the default entry instead of reading out of bounds.
    EXPECT_STREQ(ToolShapes::KindOf(-1).file, "default.stl");
}

TEST_F(ToolShapesTest, DamagedOrMissingShapesFallBackToTheDefault)
{
    const std::string tetra = StlFiles::Ascii(StlFiles::Tetrahedron());
    // The default starts at x 5 and the other shapes at x 0, so minX in the table below tells
    // which file was really read.
    Write("default.stl", StlFiles::Binary(StlFiles::Tetrahedron(5)));
    Write("drill.stl", tetra);
    Write("ballnose.stl", tetra + StlFiles::Ascii(StlFiles::Tetrahedron(20), "ball"));
    // This facet has one vertex where STL needs three, so the file must be refused.
    Write("vtip.stl", "solid v\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nendloop\nendfacet\nendsolid v\n");
    Write("tslot.stl", tetra); // no second part
    const struct {
        int shape;
        bool fellBack;
        bool hasSecond;
        float minX; // of the mesh read
    } cases[] = {
        {2, false, false, 0}, {3, false, true, 0}, {4, true, false, 5}, {5, true, false, 5}, {1, true, false, 5}};
    for (const auto& c : cases) {
        const ToolShapes::Shape s = ToolShapes::Load(m_dir.string(), c.shape);
        EXPECT_FALSE(s.empty) << c.shape;
        EXPECT_EQ(s.fellBack, c.fellBack) << c.shape;
        EXPECT_EQ(s.hasSecond, c.hasSecond) << c.shape;
        EXPECT_FLOAT_EQ(s.mesh.extents.min[0], c.minX) << c.shape;
    }
    // The two-part shape is placed by its second solid (x 20..21).
    const ToolShapes::Shape ball = ToolShapes::Load(m_dir.string(), 3);
    // The middle of the second solid in X must land on 0. Centring on the first solid, or on the
    // whole mesh, would put it elsewhere.
    float p[3] = {20.5f, 0, 0}, q[3];
    ball.placement.Transform(p, q);
    EXPECT_NEAR(q[0], 0, 1e-5);

    // With the default gone too, nothing is left to fall back to: the result is marked empty and
    // has no facets.
    std::filesystem::remove(m_dir / "default.stl");
    const ToolShapes::Shape none = ToolShapes::Load(m_dir.string(), 1);
    EXPECT_TRUE(none.empty);
    EXPECT_EQ(none.mesh.FacetCount(), 0u);
}

TEST_F(ToolShapesTest, OwnShapesStandUprightAfterWritingAndReading)
{
    for (const ShapeModels::Model& m : ShapeModels::All()) {
        std::ofstream out(m_dir / m.file);
        StlWriter::WriteAscii(out, m.mesh, "shape");
    }
    for (int i = 0; i < ToolShapes::Count; ++i) {
        const ToolShapes::Shape s = ToolShapes::Load(m_dir.string(), i);
        // Stops here on a fallback, as the checks below would otherwise measure the default
        // instead of shape i.
        ASSERT_FALSE(s.fellBack) << i;
        ASSERT_EQ(s.hasSecond, ToolShapes::KindOf(i).hasSecond) << i;
        const StlMesh::Solid& main = s.mesh.solids[0];
        float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
        // A facet has three vertices and a vertex three floats, so a solid with firstFacet 4 and
        // facetCount 2 covers vertices 12 to 17, and vertex 12 starts at float 36.
        for (size_t v = 3 * main.firstFacet; v < 3 * (main.firstFacet + main.facetCount); ++v) {
            float q[3];
            s.placement.Transform(&s.mesh.positions[3 * v], q);
            for (int k = 0; k < 3; ++k) {
                lo[k] = std::min(lo[k], q[k]);
                hi[k] = std::max(hi[k], q[k]);
            }
        }
        EXPECT_NEAR(lo[1], 0, 1e-3) << i << ": the tip stands on the origin";
        EXPECT_LE(hi[1], 65 + 1e-3) << i;
        // Opposite bounds that add up to 0 mean the tool is centred on the axis, whatever its
        // width.
        EXPECT_NEAR(lo[0] + hi[0], 0, 1e-3) << i;
        EXPECT_NEAR(lo[2] + hi[2], 0, 1e-3) << i;
        EXPECT_LE(hi[0], 3 + 1e-3) << i;
        if (s.hasSecond) {
            const StlExtents& e = s.mesh.solids[1].extents;
            // The second part may start up to 1 below the top of the first: if the first ends at
            // 40, a start at 39 passes and one at 38 does not.
            EXPECT_GE(e.min[1], hi[1] - 1.0f) << i << ": the second part follows the first";
            EXPECT_NEAR(e.min[0] + e.max[0], 0, 1e-3) << i;
        }
    }
}
