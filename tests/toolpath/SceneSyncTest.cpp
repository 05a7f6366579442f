/*
 * Checks that the scene follows its sources. Follow hands the settings, work transformation,
 * surface map and tool table to SceneSync, which answers with bits for the parts it updated. A
 * typical test changes one source, calls Follow, expects the matching bit, and often calls again
 * to see it clear; then it renders and reads the recording sink. Since the scene takes over
 * changes in Follow, that call belongs between a change and the frame that is to show it.
 */
#include <gtest/gtest.h>

#include "BlockMesh.h"
#include "FrameFixture.h"

#include <algorithm>
#include <cmath>

#include "coordinates/SurfaceMapping.h"
#include "coordinates/Transformation.h"
#include "parameters/AxisMapping.h"
#include "parameters/AxisParameters.h"
#include "parameters/GeneralSettings.h"
#include "parameters/MachineKinds.h"
#include "parameters/SettingsStore.h"
#include "parameters/ToolTable.h"
#include "toolpath/GcgMaterial.h"
#include "toolpath/SceneSurface.h"
#include "toolpath/SceneSync.h"
#include "toolpath/ViewMatrices.h"

namespace {
// The diameter is twice the number, so records of different tools also differ in size.
ToolRecord Tool(int number)
{
    ToolRecord r;
    r.numT = number;
    r.type = 1;
    r.dia1 = 2.0 * number;
    return r;
}

// Looks through the mesh draws of the latest frame, since the sink drops older ones; line lists
// are not considered.
bool DrawsMaterial(const RecordingSink& sink, int material)
{
    for (const auto& d : sink.meshDraws)
        if (d.material == material)
            return true;
    return false;
}
} // namespace

// The scene kept in step with settings, work transformation, surface map and
// tool table, drawn through a recording sink.
class SceneSyncTest : public FrameFixture {
protected:
    void SetUp() override
    {
        FrameFixture::SetUp();
        Prime();
    }

    int Follow()
    {
        // The sources are gathered afresh at each call, so an edit of the settings made just
        // before is seen. The other three are passed by address.
        SceneSync::Sources s;
        s.settings = m_context.Settings().Current();
        s.work = &m_work;
        s.surface = &m_map;
        s.tools = &m_tools;
        return m_sync.Follow(s);
    }

    void SetAxes(int name4, int name5)
    {
        // The first three slots hold X, Y and Z, and a 0 leaves a slot without an axis.
        const int names[AxisMapping::NumSlots] = {1, 2, 3, name4, name5, 0, 0, 0, 0};
        m_context.Settings().EditAxisMapping([&](AxisMapping& m) { m.Assign(names, 0, *TheAxisParameters()); });
    }

    Transformation m_work;
    SurfaceMapping m_map;
    ToolTable m_tools;
    SceneSurface m_surface{m_frames.Scene()};
    // m_sync is built from m_surface, so it has to be declared after it; members are constructed
    // in the order of declaration.
    SceneSync m_sync{m_frames, m_surface};
};

TEST_F(SceneSyncTest, MachineModelIsRebuiltOnlyWhenTheMachineChanges)
{
    // Masked to one bit, because the first look may report other parts too.
    ASSERT_EQ(Follow() & SceneSync::Machine, SceneSync::Machine) << "built at the first look";
    ASSERT_NE(m_frames.Scene().Machine(), nullptr);
    EXPECT_EQ(m_frames.Scene().Machine()->xHigh, 100);
    EXPECT_EQ(Follow(), SceneSync::Nothing) << "nothing changed";

    // A work offset or feed publishes new settings but leaves the machine.
    m_context.Settings().EditGeneralSettings([](GeneralSettings& g) { g.DefaultFeed = 1234; });
    EXPECT_EQ(Follow() & SceneSync::Machine, 0);

    ASSERT_TRUE(m_frames.Render(in));
    // The sink's next handle rises with each upload, so a higher value after the next frame proves
    // that something new was uploaded.
    const int uploads = m_sink.next;
    m_context.Settings().EditAxisParameters([](AxisParameters& p) { p.Axis[0].MaxPosition = 250; });
    EXPECT_EQ(Follow() & SceneSync::Machine, SceneSync::Machine);
    EXPECT_EQ(m_frames.Scene().Machine()->xHigh, 250);
    ASSERT_TRUE(m_frames.Render(in));
    EXPECT_GT(m_sink.next, uploads) << "the new box's planes are uploaded";

    m_context.Settings().EditGeneralSettings([](GeneralSettings& g) {
        g.AtcHasKeepout = true;
        g.AtcKeepoutMin = {10, 20, -30};
        g.AtcKeepoutMax = {40, 60, 5};
    });
    EXPECT_EQ(Follow() & SceneSync::Machine, SceneSync::Machine) << "a keep-out zone was added";

    // Nothing has changed at this point; the request alone causes a rebuild, and just one, as the
    // second Follow shows.
    m_sync.InvalidateMachineModel();
    EXPECT_EQ(Follow() & SceneSync::Machine, SceneSync::Machine) << "rebuilt on request";
    EXPECT_EQ(Follow() & SceneSync::Machine, 0);
}

TEST_F(SceneSyncTest, ArrowsFollowTheWorkOffsetAndTurn)
{
    EXPECT_EQ(Follow() & SceneSync::Coordinates, SceneSync::Coordinates);
    EXPECT_EQ(m_frames.Scene().WorkOrigin(), XyzVector(0, 0, 0));
    EXPECT_EQ(Follow() & SceneSync::Coordinates, 0);

    m_work.SetOffset(Axes(100, -20, 5));
    EXPECT_EQ(Follow() & SceneSync::Coordinates, SceneSync::Coordinates);
    EXPECT_EQ(m_frames.Scene().WorkOrigin(), XyzVector(100, -20, 5));

    // The work origin is already reported, so comparing positions alone would miss this change;
    // the turn has to be compared too.
    ASSERT_TRUE(m_work.SetRotation(2, 90, XyzVector(0, 0, 0)));
    EXPECT_EQ(Follow() & SceneSync::Coordinates, SceneSync::Coordinates) << "turned, not moved";
    EXPECT_EQ(Follow(), SceneSync::Nothing);
}

TEST_F(SceneSyncTest, SurfaceFollowsTheMapAndTheWorkOffset)
{
    // Takes up the bits of the first look, so those seen below come from the map and the offset.
    Follow();
    ASSERT_TRUE(m_frames.Render(in));
    EXPECT_FALSE(DrawsMaterial(m_sink, GcgMaterial::Surface)) << "no map, no surface";

    ASSERT_TRUE(m_map.SetBoundaries(0, 0, 100, 100, 3, 3));
    ASSERT_TRUE(m_map.SetValue(1, 1, 0.5));
    EXPECT_EQ(Follow() & SceneSync::Surface, 0) << "a map that is not on is not shown";
    m_map.Enable(true);
    ASSERT_TRUE(m_map.IsEnabled()) << m_map.GetLastError();
    EXPECT_EQ(Follow() & SceneSync::Surface, SceneSync::Surface);
    EXPECT_TRUE(m_surface.Valid());
    ASSERT_TRUE(m_frames.Render(in));
    EXPECT_TRUE(DrawsMaterial(m_sink, GcgMaterial::Surface));
    EXPECT_EQ(Follow() & SceneSync::Surface, 0) << "sampled once";

    m_work.SetOffset(Axes(10, 0, 0));
    // Compared without a mask: an offset moves the arrows and the surface and must leave the
    // machine and the tools alone.
    EXPECT_EQ(Follow(), SceneSync::Coordinates | SceneSync::Surface) << "the surface moves with the work";

    m_map.Enable(false);
    // Switching the map off is a change as well, since the surface shown so far has to be removed.
    EXPECT_EQ(Follow() & SceneSync::Surface, SceneSync::Surface);
    EXPECT_FALSE(m_surface.Valid());
    ASSERT_TRUE(m_frames.Render(in));
    EXPECT_FALSE(DrawsMaterial(m_sink, GcgMaterial::Surface));
}

TEST_F(SceneSyncTest, ToolEntriesFollowTheToolTable)
{
    m_tools.AddTool(Tool(1));
    m_tools.AddTool(Tool(3));
    EXPECT_EQ(Follow() & SceneSync::Tools, SceneSync::Tools);
    ShapeMarker& marker = m_frames.Marker();
    marker.SetCurrentTool(3);
    // The index counts entries, not tool numbers: with tools 1 and 3 in the table, tool 3 has
    // index 2. Adding tool 2 later puts it in front and makes that 3.
    EXPECT_EQ(marker.CurrentIndex(), 2);
    EXPECT_EQ(Follow() & SceneSync::Tools, 0);

    m_tools.AddTool(Tool(2));
    EXPECT_EQ(Follow() & SceneSync::Tools, SceneSync::Tools);
    EXPECT_EQ(marker.CurrentIndex(), 3) << "the tool in use keeps its shape, now behind tool 2";

    ToolRecord wider = Tool(2);
    // The number and type are those of the earlier record; the diameter of 12 instead of 4 is the
    // sole difference, so it has to take part in the comparison.
    wider.dia1 = 12;
    m_tools.AddTool(wider);
    EXPECT_EQ(Follow() & SceneSync::Tools, SceneSync::Tools) << "a changed diameter rescales the shape";
}

TEST_F(SceneSyncTest, FoamCutterShowsItsWireInsteadOfATool)
{
    m_context.Settings().EditGeneralSettings([](GeneralSettings& g) {
        g.MachineType = MachineKinds::FoamCutter;
        g.FoamWireLen = 300;
    });
    const struct {
        int name4, name5; // axis names of slots 4 and 5 (7 U, 8 V)
        // The near end is at X 10, Y 20, Z 0, which is (10, 0, -20) in view space; the far end is
        // at the wire length of 300. U 30 and V 40 put it at (30, 300, -40). The last row shows
        // that U without V is ignored.
        float farX, farZ; // view x and z of the far wire end
    } cases[] = {
        {7, 8, 30, -40}, // U 30, V 40
        {4, 0, 10, -20}, // no U, V: the wire stands upright over X, Y
        {7, 0, 10, -20},
    };
    for (const auto& c : cases) {
        // The axis names go first, as both Follow and the channel lookup below depend on the
        // mapping they produce.
        SetAxes(c.name4, c.name5);
        Follow();
        ASSERT_EQ(m_frames.Scene().Machine()->zHigh, 300);
        AxisVector p = Axes(10, 20, 0);
        const int u = TheAxisMapping()->GetChannelOfName(7), v = TheAxisMapping()->GetChannelOfName(8);
        // The lookup gives a negative channel for a name that is not assigned, which must not be
        // used as an index.
        if (u >= 0)
            p[u] = 30;
        if (v >= 0)
            p[v] = 40;
        m_live.UpdateActualPosition(p, false, *TheAxisParameters(), *TheAxisMapping());
        ASSERT_TRUE(m_frames.Render(in));
        EXPECT_EQ(m_sink.markers, 0) << "no tool marker on a foam cutter";
        ASSERT_FALSE(m_sink.lineDraws.empty());
        // The wire is expected as the last line list of the frame; others may come before it.
        const auto& wire = m_sink.lineDraws.back();
        EXPECT_EQ(wire.pairs, (std::vector<float>{10, 0, -20, c.farX, 300, c.farZ})) << c.name4 << c.name5;
        EXPECT_EQ(wire.rgb, (std::array<float, 3>{0.6f, 0.6f, 0.6f}));
    }
}

TEST_F(SceneSyncTest, MachineBoxHasZOnlyWhenAZAxisIsAssigned)
{
    // Layouts as the configuration dialog applies them: a doubled axis
    // shifts the later names up by a slot.
    const struct {
        // Whether there is a Z axis must come from the assigned names, not from slot numbers: in X
        // Y Y slot 2 holds a Y, while in X X Y Y Z the Z sits in slot 4.
        int kind, layout, option;
        bool hasZ;
    } cases[] = {
        {MachineKinds::LaserEngraver, 0, 2, false}, // X Y Y: slot 2 is the Y slave
        {MachineKinds::LaserEngraver, 0, 1, false}, // X X Y
        {MachineKinds::LaserEngraver, 0, 0, false}, // X Y
        {MachineKinds::MillingMachine, 0, 3, true}, // X X Y Y Z
        {MachineKinds::MillingMachine, 0, 0, true},
    };
    for (const auto& c : cases) {
        int names[AxisMapping::NumSlots];
        MachineKinds::GetAxisMap(names, c.kind, c.layout);
        // Doubling edits the names in place, so it has to come after the layout is fetched and
        // before the mapping takes them over.
        ASSERT_TRUE(MachineKinds::ApplyDoubledAxes(names, c.option));
        m_context.Settings().EditGeneralSettings([&](GeneralSettings& g) { g.MachineType = c.kind; });
        m_context.Settings().EditAxisMapping([&](AxisMapping& m) { m.Assign(names, c.kind, *TheAxisParameters()); });
        Follow();
        ASSERT_NE(m_frames.Scene().Machine(), nullptr);
        EXPECT_EQ(m_frames.Scene().Machine()->hasZ, c.hasZ) << c.kind << " " << c.option;
    }
}

// The coordinate arrows drawn from the arrow model.
class ArrowModelTest : public SceneSyncTest {
protected:
    void SetUp() override
    {
        SceneSyncTest::SetUp();
        // A 2 x 10 x 2 block upright from (0, 0, 0): its tip centre is (1, 10, 1).
        m_frames.Scene().SetArrowModel(BlockMesh(2, 10, 2));
        // Just the last scene switch stays on, so the arrows can be counted as the frame's mesh
        // draws.
        in.scene = {false, false, true};
    }

    // The view position of the arrow model's tip for one work axis.
    std::array<float, 3> Tip(int axis, float scale)
    {
        // The result is without the camera, so it can be compared directly with the work origin in
        // view space. ArrowTransform uses the scene's present frame, so Follow must run after a
        // change of the work transformation.
        const float tip[3] = {1, 10, 1};
        std::array<float, 3> out{};
        m_frames.Scene().ArrowTransform(axis, scale).Transform(tip, out.data());
        return out;
    }
};

TEST_F(ArrowModelTest, ArrowsAreRedGreenBlueModelsAlongTheTurnedAxesAlwaysOnTop)
{
    m_work.SetOffset(Axes(100, -20, 5));
    Follow();
    ASSERT_TRUE(m_frames.Render(in));
    ASSERT_EQ(m_sink.meshDraws.size(), 3u);
    // Read after Render, since the scale depends on the view just drawn; without a machine model
    // it would be 0.
    const float scale = m_frames.CoordScale();
    ASSERT_GT(scale, 0);
    for (int axis = 0; axis < 3; ++axis) {
        const auto& d = m_sink.meshDraws[axis];
        EXPECT_EQ(d.material, Scenery::ArrowMaterials[axis]);
        EXPECT_TRUE(d.onTop) << "the arrows are never hidden";
        // The arrow is placed in the scene first and then seen through the camera, so the camera
        // stands on the left of the product.
        const Mat4 want = m_frames.Last().camera * m_frames.Scene().ArrowTransform(axis, scale);
        for (int k = 0; k < 16; ++k)
            EXPECT_NEAR(d.modelView.m[k], want.m[k], 1e-3) << axis << " " << k;
    }
    EXPECT_TRUE(m_sink.lineDraws.empty()) << "no line arrows besides the models";

    // Work origin in view space (X, Z, -Y) = (100, 5, 20); the arrows are 10 long times the scale.
    const float len = 10 * scale;
    // The turned rows must stay last, because the rotation remains in m_work once it is set. For
    // work Y unturned, the tip is expected at (100, 5, 20 - len).
    const struct {
        bool turned;
        int axis;
        float dx, dy, dz; // view direction of the arrow
    } cases[] = {
        {false, 0, 1, 0, 0},
        {false, 1, 0, 0, -1},
        {false, 2, 0, 1, 0},
        // G68 by 90 degrees: work X along machine Y (view -z), work Y along machine -X.
        {true, 0, 0, 0, -1},
        {true, 1, -1, 0, 0},
        {true, 2, 0, 1, 0},
    };
    for (const auto& c : cases) {
        if (c.turned) {
            ASSERT_TRUE(m_work.SetRotation(2, 90, XyzVector(0, 0, 0)));
            Follow();
        }
        // The block's centre line runs through (1, 1), yet the tip is expected exactly on the
        // axis, so the transform also has to centre the model.
        const auto tip = Tip(c.axis, scale);
        EXPECT_NEAR(tip[0], 100 + c.dx * len, 1e-3) << c.turned << c.axis;
        EXPECT_NEAR(tip[1], 5 + c.dy * len, 1e-3) << c.turned << c.axis;
        EXPECT_NEAR(tip[2], 20 + c.dz * len, 1e-3) << c.turned << c.axis;
    }
}

// The arrows take a sixth of the view's height, in the flat views and at the
// centre of the 3-D view, however far it zooms: beside a small part as beside
// the whole machine.
TEST_F(ArrowModelTest, ArrowsKeepTheirSizeOnScreenAsTheViewZooms)
{
    Follow();
    const struct {
        int mode;
        float zoom, fieldOfView;
    } cases[] = {{ViewState::ViewTop, 1, 45}, {ViewState::ViewTop, 4, 45}, {ViewState::ViewFront, 0.5f, 45},
                 {ViewState::View3d, 1, 45},  {ViewState::View3d, 1, 9},   {ViewState::View3d, 0.3f, 45}};
    for (const auto& c : cases) {
        in.viewMode = c.mode;
        // The first frame fits the view to the scene; zoom and field of view are changed after it,
        // otherwise the fitting could replace them.
        ASSERT_TRUE(m_frames.Render(in)) << "framed";
        ViewState& v = m_frames.View();
        if (c.mode == ViewState::View3d)
            v.scale = c.zoom;
        v.targetScale = v.scale * c.zoom;
        v.fieldOfView = c.fieldOfView;
        ASSERT_TRUE(m_frames.Render(in));
        const float length = m_frames.ArrowLength();
        EXPECT_FLOAT_EQ(m_frames.CoordScale(), length / 10) << "the block is 10 long";
        // Machine X stays across the screen in all these views: the centre and
        // a point an arrow's length along X stand at the same depth.
        const FrameRenderer::LastFrame& f = m_frames.Last();
        ViewMatrices::Matrix camera{}, projection{};
        std::copy(f.camera.m, f.camera.m + 16, camera.begin());
        std::copy(f.projection.m, f.projection.m + 16, projection.begin());
        const ViewMatrices::Viewport vp{0, 0, f.width, f.height};
        // The view's centre is kept in machine order, so it is rearranged to (X, Z, -Y) before
        // projecting: (50, 100, -25) becomes (50, -25, -100).
        const double x = v.center[0], y = v.center[2], z = -v.center[1];
        const auto from = ViewMatrices::Project({x, y, z}, camera, projection, vp);
        const auto to = ViewMatrices::Project({x + length, y, z}, camera, projection, vp);
        ASSERT_TRUE(from && to);
        // Measures the distance in pixels between the two projected points. For a height of 600 it
        // would have to be 100, within half a pixel, whatever the zoom.
        EXPECT_NEAR(std::hypot((*to)[0] - (*from)[0], (*to)[1] - (*from)[1]), in.height / 6.0, 0.5)
            << c.mode << " " << c.zoom << " " << c.fieldOfView;
    }
}

TEST_F(ArrowModelTest, NoArrowsUntilTheMachineIsKnown)
{
    SceneSync::Sources s;
    s.work = &m_work; // no settings: no machine model
    m_sync.Follow(s);
    ASSERT_TRUE(m_frames.Render(in));
    // A scale of 0 goes with having no machine model, and the arrows are then left out rather than
    // drawn at size zero.
    EXPECT_EQ(m_frames.CoordScale(), 0);
    EXPECT_TRUE(m_sink.meshDraws.empty());
}

TEST_F(SceneSyncTest, PreviewLightsStandOverTheMachineAndTheProgram)
{
    Follow();
    m_frames.SetPreview(Rectangle(100, 50));
    ASSERT_TRUE(m_frames.Render(in));
    // The sink keeps the light set of the latest frame. The machine's Y 0 to 200 has its centre at
    // 100, hence -100 in view z. The program's lift of 50 is half of its 100 in X, not of its 50
    // in Y.
    const LightSet& l = m_sink.lightSet;
    ASSERT_TRUE(l.preview);
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(l.modelView.m[k], m_frames.Last().camera.m[k]) << "placed in the scene, turning with it";
    // The machine X 0..100, Y 0..200, Z -50..0: over its centre at the top.
    EXPECT_EQ(std::vector<float>(l.light1, l.light1 + 4), (std::vector<float>{50, 0, -100, 1}));
    // The program 100 x 50 at Z 0: over its centre, lifted by half its width.
    EXPECT_EQ(std::vector<float>(l.light2, l.light2 + 4), (std::vector<float>{50, 50, -25, 1}));
}

TEST_F(SceneSyncTest, ToolShapeTurnsWithTheSpindleOrWithCWhenTangential)
{
    // Every shape slot gets the same block, so the test does not depend on which shape the tool's
    // type selects.
    std::vector<ToolShapes::Shape> shapes(ToolShapes::Count);
    for (ToolShapes::Shape& s : shapes) {
        s.mesh = BlockMesh(6, 65, 6);
        s.empty = false;
    }
    m_frames.Marker().SetShapes(std::move(shapes));
    m_tools.AddTool(Tool(1));
    // The tool table must reach the marker before tool 1 can be chosen there.
    Follow();
    m_frames.Marker().SetCurrentTool(1);
    AxisVector p = Axes(10, 20, 0);
    p[5] = 30; // C
    m_live.UpdateActualPosition(p, false, *TheAxisParameters(), *TheAxisMapping());
    // The position X 10, Y 20, Z 0 in view order.
    const float at[3] = {10, 0, -20};
    const struct {
        bool tangential;
        float turn; // degrees about the tool axis
    } cases[] = {{true, 30}, {false, 0}};
    for (const auto& c : cases) {
        in.tangential = c.tangential;
        ASSERT_TRUE(m_frames.Render(in));
        ASSERT_FALSE(m_sink.meshDraws.empty());
        const Mat4 want = m_frames.Last().camera * m_frames.Marker().PartTransform(at, c.turn, true);
        // The tool is the last mesh of the frame. The reference points into the sink's list and is
        // used before the next frame clears it.
        const Mat4& got = m_sink.meshDraws.back().modelView;
        EXPECT_EQ(m_sink.meshDraws.back().material, GcgMaterial::ShapeMain);
        for (int k = 0; k < 16; ++k)
            EXPECT_NEAR(got.m[k], want.m[k], 1e-3) << c.tangential << " " << k;
    }
}
