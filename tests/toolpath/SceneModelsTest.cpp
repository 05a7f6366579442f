/*
 * Renders frames into the recording sink and checks the models in them: the turning tool, the
 * swinging logo, a loaded model and the surface grid. Most tests set the shared input, move the
 * test clock or change a model, render, and then read the recorded draws and matrices. The logo
 * test builds a renderer of its own over an empty path, and the animation is also stepped alone,
 * without frames.
 */
#include "BlockMesh.h"
#include "FrameFixture.h"

#include <algorithm>

#include "toolpath/GcgMaterial.h"
#include "toolpath/SceneSurface.h"

namespace {} // namespace

class SceneModelsTest : public FrameFixture {};

TEST_F(SceneModelsTest, AnimationStepsTurnTheToolAndSwingTheLogo)
{
    Prime();
    in.spinMode = ViewAnimation::SpinClockwise;
    m_clock.AdvanceMicros(10000000); // a long pause counts as one full step
    ASSERT_TRUE(m_frames.IdleRender(in));
    EXPECT_FLOAT_EQ(m_frames.Animation().SpinAngle(), -15);
    EXPECT_FLOAT_EQ(m_frames.Animation().SwingX(), 1);
    EXPECT_FLOAT_EQ(m_frames.Animation().SwingY(), 1);
    in.spinMode = ViewAnimation::SpinCounterClockwise;
    // 50 ms turns the tool by 7.5 degrees, half of the full step's 15, so the angle comes back
    // from -15 to -7.5.
    m_clock.AdvanceMicros(50000);
    ASSERT_TRUE(m_frames.IdleRender(in));
    EXPECT_FLOAT_EQ(m_frames.Animation().SpinAngle(), -7.5f);
    in.spinMode = ViewAnimation::SpinOff;
    m_clock.AdvanceMicros(100000);
    EXPECT_FALSE(m_frames.IdleRender(in)) << "a tool at rest shows nothing new";
    EXPECT_FLOAT_EQ(m_frames.Animation().SpinAngle(), -7.5f);
}

TEST(ViewAnimationTest, SmallStepsAddUpAndTheSwingTurnsPastThirtyDegrees)
{
    ViewAnimation a;
    // A hundred steps of 0.01 must add up to one full step of -15. Rounding each small step to
    // whole degrees would leave the tool at 0.
    for (int i = 0; i < 100; ++i)
        a.Step(0.01f, ViewAnimation::SpinClockwise);
    EXPECT_NEAR(a.SpinAngle(), -15, 1e-3) << "two-millisecond frames still turn the tool";

    ViewAnimation swing;
    float highest = 0, lowest = 0;
    // The swing moves by 1 per full step and turns round at 31, the first value past thirty. It
    // reaches 31 after 31 steps and -31 after 62 more, so 200 steps cover both ends.
    for (int i = 0; i < 200; ++i) {
        swing.Step(1, ViewAnimation::SpinOff);
        highest = std::max(highest, swing.SwingX());
        lowest = std::min(lowest, swing.SwingX());
        EXPECT_EQ(swing.SwingX(), swing.SwingY());
    }
    EXPECT_FLOAT_EQ(highest, 31);
    EXPECT_FLOAT_EQ(lowest, -31);
}

TEST_F(SceneModelsTest, LogoFillsTheWidthOfTheLogoScreen)
{
    LiveToolPath empty(10000); // never reset: no trail
    FrameRenderer frames(m_sink, m_clock, empty);
    frames.Logo().SetModel(BlockMesh(60, 12, 60), 7);
    frames.EnableDrawing();
    frames.Render(in);
    ASSERT_TRUE(frames.Render(in));
    ASSERT_TRUE(frames.LogoShown());
    ASSERT_EQ(m_sink.meshDraws.size(), 1u);
    EXPECT_EQ(m_sink.meshDraws[0].material, 7);
    EXPECT_FALSE(m_sink.lights) << "the logo lights";
    // The block's 60 x 60 base has its centre at (30, 30) and its top at 12. A fourth component of
    // 1 makes this a light with a position rather than a direction.
    EXPECT_EQ(std::vector<float>(m_sink.lightSet.light6, m_sink.lightSet.light6 + 4),
              (std::vector<float>{30, 12, 30, 1}))
        << "over the logo's top centre";
    // Its centre is on the view axis, the front face spans the screen's width.
    const Mat4 mv = m_sink.meshDraws[0].modelView;
    const float centre[3] = {30, 6, 30}, frontLeft[3] = {0, 6, 60}, backLeft[3] = {0, 6, 0};
    // After the projection, x = -1 is the left edge of the screen. Perspective enlarges what is
    // near, so the same left side of the logo falls outside at z 60, inside at z 0 and on the edge
    // at z 30.
    float c[3], clip[3];
    mv.Transform(centre, c);
    EXPECT_NEAR(c[0], 0, 1e-4);
    EXPECT_NEAR(c[1], 0, 1e-4);
    float eye[3];
    mv.Transform(backLeft, eye);
    m_sink.projection.Transform(eye, clip);
    EXPECT_GT(clip[0], -1.0f) << "inside the view";
    mv.Transform(frontLeft, eye);
    m_sink.projection.Transform(eye, clip);
    EXPECT_LT(clip[0], -1.0f) << "the near edge leaves the screen";
    // The centre plane of the logo spans exactly the width.
    const float midLeft[3] = {0, 6, 30};
    mv.Transform(midLeft, eye);
    m_sink.projection.Transform(eye, clip);
    EXPECT_NEAR(clip[0], -1.0f, 1e-4);

    // No upload again on the next logo frame; a program replaces the logo.
    ASSERT_TRUE(frames.Render(in));
    // One live mesh after two logo frames means the model was not uploaded a second time without a
    // release.
    EXPECT_EQ(m_sink.meshes.size(), 1u);
    frames.SetPreview(Rectangle(10, 10));
    ASSERT_TRUE(frames.Render(in));
    EXPECT_FALSE(frames.LogoShown());
    EXPECT_TRUE(m_sink.meshDraws.empty());
}

TEST_F(SceneModelsTest, LoadedModelHangsFromTheWorkOriginMovedByItsOffset)
{
    LoadedModel& model = m_frames.Model();
    XyzVector lo, hi;
    EXPECT_FALSE(model.GetExtents(lo, hi));
    model.Set(BlockMesh(40, 20, 10));
    ASSERT_TRUE(model.GetExtents(lo, hi));
    EXPECT_EQ(hi, XyzVector(40, 20, 10));
    EXPECT_EQ(lo, XyzVector(0, 0, 0));
    model.SetOffset({5, -3, 2});
    CoordFrame frame;
    frame.origin = {100, 50, -20};
    m_frames.Scene().SetCoordFrame(frame);
    m_frames.SetPreview(Rectangle(10, 10));
    Prime();
    ASSERT_TRUE(m_frames.Render(in));
    ASSERT_EQ(m_sink.meshDraws.size(), 1u);
    EXPECT_EQ(m_sink.meshDraws[0].material, GcgMaterial::Model);
    // In view space (X, Z, -Y) relative to the camera.
    const Mat4 camera = m_frames.Last().camera;
    // Undo the camera on two corners by comparing with the placement alone.
    const Mat4 place = model.Placement(frame.origin);
    // The model's zero corner lands at X 100 + 5 = 105, Y 50 - 3 = 47 and Z -20 + 2 - 10 = -28,
    // the last 10 being the block's height. In view order that is (105, -28, -47).
    const float corner[3] = {40, 20, 10}, origin[3] = {0, 0, 0};
    float a[3], o[3];
    place.Transform(corner, a);
    place.Transform(origin, o);
    // Machine X 105..145, Y 47..67, Z -28..-18 (lowered by its height).
    EXPECT_NEAR(o[0], 105, 1e-4);
    EXPECT_NEAR(a[0], 145, 1e-4);
    EXPECT_NEAR(o[1], -28, 1e-4);
    EXPECT_NEAR(a[1], -18, 1e-4);
    EXPECT_NEAR(o[2], -47, 1e-4);
    EXPECT_NEAR(a[2], -67, 1e-4);
    float ca[3];
    (camera * place).Transform(corner, ca);
    float drawn[3];
    // The matrix handed to the sink must be the camera times the placement; the tolerance is wider
    // than above because the camera's product adds rounding.
    m_sink.meshDraws[0].modelView.Transform(corner, drawn);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(drawn[k], ca[k], 1e-3);
}

TEST_F(SceneModelsTest, SurfaceViewShowsAcceptedGridsAndDropsRefusedOnes)
{
    SceneSurface surface(m_frames.Scene());
    auto grid = [](int nx, int ny) {
        std::vector<XyzVector> g;
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i)
                g.emplace_back(10.0 * i, 10.0 * j, 0.0);
        return g;
    };
    m_frames.SetPreview(Rectangle(10, 10));
    Prime();
    surface.SetSurface(2, 2, grid(3, 3));
    ASSERT_TRUE(surface.Valid());
    ASSERT_TRUE(m_frames.Render(in));
    ASSERT_EQ(m_sink.meshDraws.size(), 1u);
    // 2 x 2 cells of two triangles with three corners each make 24 vertices.
    EXPECT_EQ(m_sink.meshes.at(m_sink.meshDraws[0].handle).size(), 8u * 3);
    auto eight = grid(3, 3);
    // A 2 x 2 grid needs nine samples, so with eight it is refused.
    eight.pop_back();
    surface.SetSurface(2, 2, eight);
    EXPECT_FALSE(surface.Valid());
    ASSERT_TRUE(m_frames.Render(in));
    EXPECT_TRUE(m_sink.meshDraws.empty()) << "a refused grid removes the one shown";
    surface.SetSurface(2, 2, grid(3, 3));
    // The grid is set and cleared with no frame in between, so the next frame must not show it.
    surface.ClearSurface();
    ASSERT_TRUE(m_frames.Render(in));
    EXPECT_TRUE(m_sink.meshDraws.empty());
    // The mesh of the first grid must have been released as well, not merely left undrawn.
    EXPECT_TRUE(m_sink.meshes.empty());
}
