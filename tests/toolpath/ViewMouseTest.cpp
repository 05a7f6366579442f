/*
 * Sends wheel, button and move events to ViewMouse and checks the ViewState it shares with the
 * frame renderer. A rendered frame must come first, since the mouse works from the last frame's
 * matrices, and a change of view shows in those matrices only after another frame. The sink
 * supplies the depth that the mouse reads under the pointer. Positions are checked by projecting
 * points with the last frame's matrices; pointer rows count down and projected rows count up,
 * hence the height minus y in the comparisons.
 */
#include "FrameFixture.h"

#include "parameters/AxisParameters.h"
#include "parameters/GeneralSettings.h"
#include "toolpath/ViewMatrices.h"
#include "toolpath/ViewMouse.h"

#include <algorithm>
#include <iterator>

class ViewMouseTest : public FrameFixture {
protected:
    void SetUp() override
    {
        FrameFixture::SetUp();
        Prime();
    }

    // A frame in the given view, so the mouse acts on its matrices.
    void Frame(int mode)
    {
        in.viewMode = mode;
        // A failed ASSERT returns from this helper only, so the calling test carries on with its
        // next line.
        ASSERT_TRUE(m_frames.Render(in));
    }

    ViewState& View() { return m_frames.View(); }

    ViewMouse m_mouse{m_frames, m_sink};
};

// In the flat views a notch of 120 moves targetScale alone, by 1.05 or 1 / 1.05, and leaves scale
// where it was. In 3-D a forward notch narrows the angle from 45 to 43, while a backward one at 45
// keeps the angle and multiplies scale by 0.95. A rotation of 0 changes nothing.
TEST_F(ViewMouseTest, WheelZoomsOneStepAnEvent)
{
    // Scales as shares of the scale the view was framed at.
    const struct {
        int mode, rotation;
        float fov, scale, target;
    } cases[] = {
        {ViewState::ViewTop, 120, 45, 1, 1.05f}, {ViewState::ViewFront, -120, 45, 1, 1 / 1.05f},
        {ViewState::ViewTop, 0, 45, 1, 1},       {ViewState::View3d, 120, 43, 1, 1},
        {ViewState::View3d, -120, 45, 0.95f, 1},
    };
    for (const auto& c : cases) {
        // A fresh state drops the zoom of the case before; the frame that follows settles the
        // scale the shares are measured from.
        View() = ViewState();
        Frame(c.mode);
        const float framed = View().scale;
        m_mouse.Wheel(c.rotation, 400, 300);
        EXPECT_FLOAT_EQ(View().fieldOfView, c.fov) << c.mode << " " << c.rotation;
        EXPECT_FLOAT_EQ(View().scale, framed * c.scale) << c.mode << " " << c.rotation;
        EXPECT_FLOAT_EQ(View().targetScale, framed * c.target) << c.mode << " " << c.rotation;
    }
}

// The point under the pointer stays under it while the wheel zooms: in the
// 3-D view whether the angle or the scale changes, on the drawn depth
// there or (on the background) the centre's, and in the flat views.
TEST_F(ViewMouseTest, WheelKeepsThePointUnderThePointer)
{
    m_frames.SetPreview(Rectangle(100, 50));
    const struct {
        const char* name;
        int mode;
        float fov, scale, turn; // 3-D only
        float depth;            // what the depth buffer holds under the pointer
        int rotation, steps, x, y;
    } cases[] = {
        {"3-D narrowing on the background", ViewState::View3d, 45, 1, 0, 1, 120, 3, 150, 120},
        {"3-D narrowing on a near point", ViewState::View3d, 45, 1, 0, 0.995f, 120, 3, 620, 450},
        {"3-D widening into a smaller scale", ViewState::View3d, 41, 1, 0, 0.9995f, -120, 4, 100, 500},
        {"3-D scale growing, turned", ViewState::View3d, 20, 0.8f, 30, 1, 120, 2, 700, 80},
        {"3-D down to the narrowest angle", ViewState::View3d, 3, 1, 0, 0.998f, 120, 3, 200, 200},
        {"top zooming in", ViewState::ViewTop, 0, 0, 0, 1, 120, 3, 100, 500},
        {"front zooming out", ViewState::ViewFront, 0, 0, 0, 1, -120, 3, 700, 100},
        {"right zooming in", ViewState::ViewRight, 0, 0, 0, 1, 120, 2, 250, 420},
    };
    for (const auto& c : cases) {
        View() = ViewState();
        Frame(c.mode);
        if (c.mode == ViewState::View3d) {
            // The case's values go in after the first frame, and a second frame then brings them
            // into the matrices that the mouse and the checks use.
            View().fieldOfView = c.fov;
            View().scale = View().targetScale = c.scale;
            View().rotY = c.turn;
            Frame(c.mode);
        }
        const float fov = View().fieldOfView, scale = View().scale;
        const FrameRenderer::LastFrame& f = m_frames.Last();
        const ViewMatrices::Viewport vp{0, 0, f.width, f.height};
        auto camera = ViewMatrices::FromMat4(f.camera), projection = ViewMatrices::FromMat4(f.projection);
        double z = c.depth;
        // A depth of 1 is the cleared background, with no surface to hold on to, so the expected
        // point takes the projected depth of the view centre instead.
        if (!(z < 1)) {
            const float* m = View().center;
            // The centre is kept as x, y, z of the machine while the drawn scene has its second
            // axis up: (x, y, z) becomes (x, z, -y), so (50, 25, 0) is projected as (50, 0, -25).
            const auto centre = ViewMatrices::Project({m[0], m[2], -m[1]}, camera, projection, vp);
            ASSERT_TRUE(centre) << c.name;
            z = (*centre)[2];
        }
        // This is the scene point under the pointer before the zoom; the same point is projected
        // again afterwards.
        const auto under = ViewMatrices::Unproject({double(c.x), double(f.height - c.y), z}, camera, projection, vp);
        ASSERT_TRUE(under) << c.name;

        m_sink.depth = c.depth;
        for (int i = 0; i < c.steps; ++i) {
            m_mouse.Wheel(c.rotation, c.x, c.y);
            // Each notch gets its own frame, so the next one starts from matrices that already
            // hold the zoom so far.
            Frame(c.mode);
        }
        // Without this check a wheel that did nothing would pass, as the point would trivially
        // stay in place.
        EXPECT_TRUE(View().fieldOfView != fov || View().scale != scale) << c.name << ": zoomed";
        // The matrices were copied before the zoom and have to be taken again from the last frame.
        camera = ViewMatrices::FromMat4(f.camera);
        projection = ViewMatrices::FromMat4(f.projection);
        const auto now = ViewMatrices::Project(*under, camera, projection, vp);
        ASSERT_TRUE(now) << c.name;
        EXPECT_NEAR((*now)[0], c.x, 0.05) << c.name;
        EXPECT_NEAR((*now)[1], f.height - c.y, 0.05) << c.name;
    }
}

// On the background the pivot lies as deep as the view centre, which the
// camera turns about: a part off the machine's Y zero included.
TEST_F(ViewMouseTest, RightPressOnTheBackgroundPicksAtTheDepthOfTheViewCentre)
{
    m_frames.SetPreview(Rectangle(100, 50));
    Frame(ViewState::View3d);
    // With a centre at Y zero, a depth worked out without the centre's Y would give the same
    // answer and the test would prove nothing.
    ASSERT_NE(View().center[1], 0) << "the fixture's centre lies off Y zero";
    const FrameRenderer::LastFrame& f = m_frames.Last();
    const ViewMatrices::Viewport vp{0, 0, f.width, f.height};
    const auto camera = ViewMatrices::FromMat4(f.camera), projection = ViewMatrices::FromMat4(f.projection);
    const float* c = View().center;
    const auto centre = ViewMatrices::Project({c[0], c[2], -c[1]}, camera, projection, vp);
    ASSERT_TRUE(centre);
    ViewNavigation nav(View());
    // The depth of 1 passed here marks the background, so the pivot must lie under the pixel (150,
    // 420) but as deep as the centre.
    nav.StartRotate(150, 420, true, 1.0f, camera, projection, vp);
    ASSERT_TRUE(nav.PivotValid());
    const auto pivot = ViewMatrices::Project(nav.Pivot(), camera, projection, vp);
    ASSERT_TRUE(pivot);
    EXPECT_NEAR((*pivot)[0], 150, 0.05);
    EXPECT_NEAR((*pivot)[1], f.height - 420, 0.05);
    // Window depth runs from 0 to 1 while x and y are in pixels, so it needs a far tighter
    // tolerance.
    EXPECT_NEAR((*pivot)[2], (*centre)[2], 1e-6);
}

TEST_F(ViewMouseTest, RightDragRotatesOneDegreeAPixelAboutTheDepthUnderTheCursor)
{
    Frame(ViewState::View3d);
    const float rotX = View().rotX, rotY = View().rotY;
    m_sink.depth = 0.5f;
    m_mouse.RightDown(400, 300);
    ASSERT_EQ(m_sink.depthReads.size(), 1u);
    // The press reads the depth once, at the pointer's own coordinates with the row not flipped.
    EXPECT_EQ(m_sink.depthReads[0], (std::array<int, 2>{400, 300}));
    EXPECT_EQ(m_mouse.Mode(), ViewNavigation::Rotating);
    m_mouse.Move(410, 300);
    m_mouse.Move(430, 320);
    // A turn may still be waiting in the step fields, so angle and step are compared as a sum.
    // From x 400 over 410 to 430 makes 10 + 20 = 30 degrees about Y; from y 300 to 320 makes 20
    // about X.
    EXPECT_FLOAT_EQ(View().rotY + View().rotStepY, rotY + 30);
    EXPECT_FLOAT_EQ(View().rotX + View().rotStepX, rotX + 20);
    m_mouse.Release();
    m_mouse.Move(500, 500);
    EXPECT_FLOAT_EQ(View().rotY + View().rotStepY, rotY + 30) << "no turning after release";
    EXPECT_EQ(m_mouse.Mode(), ViewNavigation::Idle);
}

namespace {
// Where the picture's centre shows in the window, by the last frame's matrices.
ViewMatrices::Point PanCentreOnScreen(FrameRenderer& frames)
{
    const FrameRenderer::LastFrame& f = frames.Last();
    ViewMatrices::Matrix camera, projection;
    std::copy(std::begin(f.camera.m), std::end(f.camera.m), camera.begin());
    std::copy(std::begin(f.projection.m), std::end(f.projection.m), projection.begin());
    const float* c = frames.View().center;
    const auto at = ViewMatrices::Project({c[0], c[2], -c[1]}, camera, projection, {0, 0, f.width, f.height});
    // A centre that cannot be projected gets a far-off place, so the drag test fails either way:
    // one failure gives a huge difference, two give 0 instead of 30.
    return at ? *at : ViewMatrices::Point{-1e9, -1e9, 0};
}
} // namespace

// The picture follows the pointer: a drag of 30 pixels right and 10 up moves
// it as far, in the flat views and in the 3-D view, however near the camera
// stands (a part framed large, or the machine).
TEST_F(ViewMouseTest, LeftDragPans)
{
    AxisParameters axes;
    axes.Axis[0].MaxPosition = 400;
    axes.Axis[1].MaxPosition = 300;
    axes.Axis[2].MinPosition = -100;
    const MachineBox box = MachineBox::Build(axes, GeneralSettings(), true);
    m_frames.Scene().SetMachine(box, {});
    const struct {
        int mode;
        float eyeDistance;
    } cases[] = {{ViewState::ViewTop, 0}, {ViewState::View3d, 30}, {ViewState::View3d, 2000}};
    for (const auto& c : cases) {
        View() = ViewState();
        // A distance of 0 in the table means that the view keeps its own.
        if (c.eyeDistance > 0) {
            View().eyeDistance = c.eyeDistance;
        }
        Frame(c.mode);
        const ViewMatrices::Point before = PanCentreOnScreen(m_frames);
        m_mouse.LeftDown(100, 100);
        m_mouse.Move(130, 90);
        m_mouse.Release();
        // The pan reaches the matrices only with a new frame, so the centre is looked up again
        // after it.
        Frame(c.mode);
        const ViewMatrices::Point after = PanCentreOnScreen(m_frames);
        EXPECT_NEAR(after[0] - before[0], 30, 0.5) << c.mode << " " << c.eyeDistance;
        EXPECT_NEAR(after[1] - before[1], 10, 0.5) << c.mode << " " << c.eyeDistance; // window rows count up
    }
}

// Successive double clicks alternate between the two targets. The pan is the negated centre: the
// machine's (200, 150) gives -200 and -150, then the program's (50, 25) gives -50 and -25.
TEST_F(ViewMouseTest, DoubleClickFitsTheMachineThenTheProgram)
{
    const float machine[3] = {200, 150, -50};
    m_frames.SetMachineCenter(machine);
    m_frames.SetPreview(Rectangle(100, 50)); // centre (50, 25)
    Frame(ViewState::ViewTop);
    m_mouse.LeftDoubleClick();
    Frame(ViewState::ViewTop);
    EXPECT_FLOAT_EQ(View().panX, -200);
    EXPECT_FLOAT_EQ(View().panY, -150);
    m_mouse.LeftDoubleClick();
    Frame(ViewState::ViewTop);
    EXPECT_FLOAT_EQ(View().panX, -50);
    EXPECT_FLOAT_EQ(View().panY, -25);
    EXPECT_EQ(m_mouse.Mode(), ViewNavigation::Idle);
}
