/*
 * Checks the geometry and the drawing of what surrounds the toolpath: machine box, keep-out zone,
 * work axis arrows and surface map. Two plain tests compare the vertex lists of the static
 * builders with values worked out by hand. The fixture tests set state on the scene held by the
 * frame builder, render, and read the recording sink, which keeps the live meshes by handle next
 * to the mesh and line draws. Setting state uploads nothing; buffers come and go with the
 * following frame or the end of the scene, so the order is set, render, look.
 */
#include <gtest/gtest.h>

#include "FrameFixture.h"

#include <algorithm>

#include "parameters/AxisParameters.h"
#include "parameters/GeneralSettings.h"
#include "toolpath/GcgMaterial.h"
#include "toolpath/Scenery.h"
#include "toolpath/SurfaceMesh.h"

namespace {
// The list is flat with three floats to a point, and index counts points, not floats: point 2
// starts at element 6. The caller has to check the size first, since operator[] does not.
void ExpectPoint(const std::vector<float>& pairs, int index, const float expected[3], const char* what)
{
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(pairs[index * 3 + k], expected[k], 1e-4) << what << " point " << index << " coord " << k;
}
} // namespace

TEST(SceneryGeometryTest, ArrowsPointAlongTheTurnedWorkAxes)
{
    // View space has machine Z up and machine Y pointing away from the eye, so machine (x, y, z)
    // is expected at view (x, z, -y).
    CoordFrame frame;
    frame.origin = {1, 2, 3};                        // view (1, 3, -2)
    const Mat4 turned = Mat4::Rotation(90, 0, 1, 0); // work X along machine +Y
    // dir is where the arrow points and side where its head spreads, both in view space. With the
    // turn, work Y runs along machine -X, hence (-1, 0, 0). Z is the turning axis and keeps its
    // direction, but its head spreads along work X and so turns from (1, 0, 0) to (0, 0, -1).
    const struct {
        const char* what;
        Mat4 turn;
        int axis;
        float dir[3];
        float side[3];
    } cases[] = {
        {"X", Mat4(), 0, {1, 0, 0}, {0, 1, 0}},         {"Y", Mat4(), 1, {0, 0, -1}, {0, 1, 0}},
        {"Z", Mat4(), 2, {0, 1, 0}, {1, 0, 0}},         {"turned X", turned, 0, {0, 0, -1}, {0, 1, 0}},
        {"turned Y", turned, 1, {-1, 0, 0}, {0, 1, 0}}, {"turned Z", turned, 2, {0, 1, 0}, {0, 0, -1}},
    };
    const float length = 20;
    for (const auto& c : cases) {
        frame.turn = c.turn;
        const std::vector<float> lines = Scenery::ArrowLines(frame, c.axis, length);
        // Three line pairs of two points with three coordinates: the shaft and the two strokes of
        // the head.
        ASSERT_EQ(lines.size(), 18u) << c.what;
        const float o[3] = {1, 3, -2};
        float tip[3], w1[3], w2[3];
        for (int k = 0; k < 3; ++k) {
            // The head's strokes end a fifth of the length behind the tip and a tenth to either
            // side. For the straight X arrow the tip is (21, 3, -2) and the strokes end at (17, 5,
            // -2) and (17, 1, -2).
            tip[k] = o[k] + c.dir[k] * length;
            w1[k] = tip[k] - c.dir[k] * 4 + c.side[k] * 2;
            w2[k] = tip[k] - c.dir[k] * 4 - c.side[k] * 2;
        }
        ExpectPoint(lines, 0, o, c.what);
        // Points are drawn in pairs, so the tip appears three times: as the end of the shaft and
        // as the start of each stroke.
        for (int i : {1, 2, 4})
            ExpectPoint(lines, i, tip, c.what);
        ExpectPoint(lines, 3, w1, c.what);
        ExpectPoint(lines, 5, w2, c.what);
    }
}

TEST(SceneryGeometryTest, EachTileBecomesTwoTrianglesWithItsNormal)
{
    // The two tiles have opposite normals, so a normal taken from the wrong tile would show.
    MachineBox::Tile a{{{0, 0, 0}, {1, 0, 0}, {1, 0, -1}, {0, 0, -1}}, {0, 1, 0}};
    MachineBox::Tile b{{{1, 0, 0}, {2, 0, 0}, {2, 0, -1}, {1, 0, -1}}, {0, -1, 0}};
    const auto tris = Scenery::TileTriangles({a, b});
    ASSERT_EQ(tris.size(), 12u);
    // Each tile is split along the diagonal from corner 0 to corner 2, and both triangles keep the
    // winding of the tile.
    const int order[6] = {0, 1, 2, 0, 2, 3};
    for (int t = 0; t < 2; ++t) {
        const MachineBox::Tile& tile = t == 0 ? a : b;
        for (int i = 0; i < 6; ++i) {
            const MeshVertex& v = tris[t * 6 + i];
            // Only x and z are compared, as y is 0 in all corners of both tiles.
            EXPECT_EQ(v.x, tile.corners[order[i]][0]) << t << " " << i;
            EXPECT_EQ(v.z, tile.corners[order[i]][2]) << t << " " << i;
            EXPECT_EQ(v.ny, tile.normal[1]) << t << " " << i;
        }
    }
}

// The scenery through the frame builder and a recording sink.
class SceneryFrameTest : public FrameFixture {
protected:
    // The box and the settings are only prepared here. Each test hands them to the scene itself,
    // which leaves the case of an unknown machine open. The settings stay in a member because the
    // tests build the expected keep-out lines from the same values.
    void SetUp() override
    {
        FrameFixture::SetUp();
        Prime();
        AxisParameters axes;
        axes.Axis[0].MaxPosition = 400;
        axes.Axis[1].MaxPosition = 300;
        axes.Axis[2].MinPosition = -100;
        m_general.AtcHasKeepout = true;
        m_general.AtcKeepoutMin = {10, 20, -30};
        m_general.AtcKeepoutMax = {40, 60, 5};
        m_box = MachineBox::Build(axes, m_general, true);
    }

    // A 2 x 2 grid of 10 mm cells; a raised node makes the cells next to it steep.
    static SurfaceMesh Surface()
    {
        // Nodes go row by row with X running fastest, so node (1, 0), the raised one, has index 1.
        std::vector<XyzVector> grid;
        for (int j = 0; j <= 2; ++j)
            for (int i = 0; i <= 2; ++i)
                grid.emplace_back(10.0 * i, 10.0 * j, i == 1 && j == 0 ? 8.0 : 0.0);
        SurfaceMesh mesh;
        // The counts are cells, not nodes: 2 x 2 cells need the 3 x 3 nodes built above.
        mesh.SetSurface(2, 2, grid);
        return mesh;
    }

    // Gives the materials in the order of drawing. On the way it fails the test if a draw names a
    // handle that is no longer among the sink's meshes.
    std::vector<int> DrawnMaterials() const
    {
        std::vector<int> m;
        for (const auto& d : m_sink.meshDraws) {
            EXPECT_TRUE(m_sink.meshes.contains(d.handle)) << "drawn after release";
            m.push_back(d.material);
        }
        return m;
    }

    GeneralSettings m_general;
    MachineBox m_box;
};

TEST_F(SceneryFrameTest, NothingAroundTheProgramUntilTheMachineIsKnown)
{
    ASSERT_TRUE(m_frames.Render(in));
    EXPECT_TRUE(m_sink.meshDraws.empty());
    EXPECT_TRUE(m_sink.lineDraws.empty());
    // With no machine size to scale by, the marker keeps its own size.
    EXPECT_EQ(m_sink.markerScale, 1.0f);
}

TEST_F(SceneryFrameTest, BoxKeepoutArrowsAndSurfaceAreDrawnEachFrameAndUploadedOnce)
{
    Scenery& scene = m_frames.Scene();
    scene.SetMachine(m_box, MachineBox::KeepoutFrame(m_general));
    CoordFrame frame;
    frame.origin = {100, 50, -20};
    scene.SetCoordFrame(frame);
    const SurfaceMesh surface = Surface();
    scene.SetSurface(surface);
    EXPECT_TRUE(m_sink.meshes.empty()) << "nothing is uploaded outside a frame";

    // The second round repeats all checks on unchanged state, so a buffer lost or made anew
    // between frames would show.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(m_frames.Render(in));
        // One mesh for the checker planes and two for the surface, because steep cells have a
        // material of their own and need a separate draw.
        ASSERT_EQ(m_sink.meshes.size(), 3u) << round;
        EXPECT_EQ(DrawnMaterials(),
                  (std::vector<int>{GcgMaterial::MachinePlanes, GcgMaterial::Surface, GcgMaterial::SteepSurface}))
            << round;
        ASSERT_EQ(m_sink.lineDraws.size(), 4u) << "the shaded machine has no wire frame";
        EXPECT_EQ(m_sink.lineDraws[0].pairs, MachineBox::KeepoutFrame(m_general));
        EXPECT_EQ(m_sink.lineDraws[0].rgb, (std::array<float, 3>{0.8f, 0, 0}));
        // The frame builder chooses the arrow length, so the expected lines take it from there
        // after the frame is rendered.
        const float length = m_frames.ArrowLength();
        ASSERT_GT(length, 0);
        EXPECT_EQ(m_sink.lineDraws[1].pairs, Scenery::ArrowLines(frame, 0, length));
        EXPECT_EQ(m_sink.lineDraws[2].pairs, Scenery::ArrowLines(frame, 1, length));
        EXPECT_EQ(m_sink.lineDraws[3].pairs, Scenery::ArrowLines(frame, 2, length));
        EXPECT_NE(m_sink.lineDraws[1].rgb, m_sink.lineDraws[2].rgb);
        EXPECT_NE(m_sink.lineDraws[2].rgb, m_sink.lineDraws[3].rgb);
    }
    // Three uploads leave the handle counter at 4. The number of live meshes alone would not tell
    // if a buffer had been released and uploaded again, but the counter would have moved on.
    EXPECT_EQ(m_sink.next, 4) << "a second frame uploads nothing again";

    // Planes: six corners a tile; surface: the steep cells apart from the rest.
    const auto& planes = m_sink.meshes.at(m_sink.meshDraws[0].handle);
    EXPECT_EQ(planes.size(), m_box.CheckerPlanes().size() * 6);
    size_t steep = 0;
    // Adding the flag counts the steep triangles. The check for more than zero keeps the split
    // below from passing with an empty steep part.
    for (const auto& t : surface.Triangles())
        steep += t.steep;
    ASSERT_GT(steep, 0u);
    EXPECT_EQ(m_sink.meshes.at(m_sink.meshDraws[2].handle).size(), steep * 3);
    EXPECT_EQ(m_sink.meshes.at(m_sink.meshDraws[1].handle).size(), (surface.Triangles().size() - steep) * 3);
}

TEST_F(SceneryFrameTest, SwitchesChooseWhatSurroundsTheProgram)
{
    Scenery& scene = m_frames.Scene();
    const auto keepout = MachineBox::KeepoutFrame(m_general);
    scene.SetMachine(m_box, keepout);
    CoordFrame frame;
    scene.SetCoordFrame(frame);
    scene.SetSurface(Surface());
    const auto wire = m_box.WireFrame();
    ASSERT_TRUE(m_frames.Render(in));
    // Read after a first frame, so that the expected arrow has the length the builder works with.
    const auto arrowX = Scenery::ArrowLines(frame, 0, m_frames.ArrowLength());
    const struct {
        bool machine, simple, coordSys;
        std::vector<int> materials;
        std::vector<std::vector<float>> lines; // the first line pairs of each draw, in order
    } cases[] = {
        {true, false, false, {GcgMaterial::MachinePlanes, GcgMaterial::Surface, GcgMaterial::SteepSurface}, {keepout}},
        {true, true, false, {GcgMaterial::Surface, GcgMaterial::SteepSurface}, {wire, keepout}},
        {false, true, true, {GcgMaterial::Surface, GcgMaterial::SteepSurface}, {arrowX}},
        {false, false, false, {GcgMaterial::Surface, GcgMaterial::SteepSurface}, {}},
    };
    for (const auto& c : cases) {
        // The simple switch only picks how the machine is drawn: with the machine off it adds
        // neither wire frame nor keep-out box. The surface follows none of the three switches.
        in.scene = {c.machine, c.simple, c.coordSys};
        ASSERT_TRUE(m_frames.Render(in));
        EXPECT_EQ(DrawnMaterials(), c.materials) << c.machine << c.simple << c.coordSys;
        // The table lists just the X arrow, so the arrows of Y and Z add two draws: the third case
        // expects 1 + 2 = 3.
        ASSERT_EQ(m_sink.lineDraws.size(), c.lines.size() + (c.coordSys ? 2 : 0)) << c.machine << c.simple;
        for (size_t i = 0; i < c.lines.size(); ++i)
            EXPECT_EQ(m_sink.lineDraws[i].pairs, c.lines[i]) << c.machine << c.simple << i;
    }
}

TEST_F(SceneryFrameTest, ClearedSurfaceIsReleasedAndNoLongerDrawn)
{
    Scenery& scene = m_frames.Scene();
    scene.SetMachine(m_box, {});
    scene.SetSurface(Surface());
    ASSERT_TRUE(m_frames.Render(in));
    ASSERT_EQ(m_sink.meshes.size(), 3u);
    // An empty mesh takes the surface away. After the next frame its two buffers are gone and only
    // the planes are left, 3 - 2 = 1.
    scene.SetSurface(SurfaceMesh());
    ASSERT_TRUE(m_frames.Render(in));
    EXPECT_EQ(m_sink.meshes.size(), 1u);
    EXPECT_EQ(DrawnMaterials(), std::vector<int>{GcgMaterial::MachinePlanes});
    EXPECT_TRUE(m_sink.lineDraws.empty()) << "no keep-out zone, no arrows";
}

TEST_F(SceneryFrameTest, ToolMarkerScalesWithTheMachine)
{
    m_frames.Scene().SetMachine(m_box, {});
    const struct {
        int mode;
        bool view3d;
    } cases[] = {{ViewState::View3d, true}, {ViewState::ViewTop, false}, {ViewState::ViewFront, false}};
    for (const auto& c : cases) {
        in.viewMode = c.mode;
        ASSERT_TRUE(m_frames.Render(in));
        EXPECT_FLOAT_EQ(m_sink.markerScale, m_box.SizeFactor(c.view3d)) << c.mode;
    }
    // Without this check the cases above could pass with one factor for both kinds of view.
    EXPECT_GT(m_box.SizeFactor(true), m_box.SizeFactor(false));
}

TEST(SceneryReleaseTest, MeshesAreReleasedWithTheScene)
{
    RecordingSink sink;
    {
        // The scene releases its meshes through the sink it was given, so the sink has to outlive
        // it. The inner block ends the scene first and leaves the sink to be looked at.
        Scenery scene(sink);
        AxisParameters axes;
        axes.Axis[0].MaxPosition = 100;
        axes.Axis[1].MaxPosition = 100;
        axes.Axis[2].MinPosition = -50;
        scene.SetMachine(MachineBox::Build(axes, GeneralSettings(), true), {});
        scene.Draw();
        ASSERT_EQ(sink.meshes.size(), 1u);
    }
    EXPECT_TRUE(sink.meshes.empty());
}
