#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "FrameFixture.h"
#include "RecorderFixture.h"
#include "toolpath/ViewFit.h"
#include "toolpath/ViewMatrices.h"
#include "toolpath/ViewState.h"

namespace {

struct Shape {
    const char* name;
    ViewFit::Extents e;
};

ViewFit::Extents Box(float x0, float y0, float z0, float x1, float y1, float z1)
{
    ViewFit::Extents e;
    const float lo[3] = {x0, y0, z0}, hi[3] = {x1, y1, z1};
    std::copy(lo, lo + 3, e.min);
    std::copy(hi, hi + 3, e.max);
    return e;
}

const Shape Shapes[] = {
    {"square part", Box(0, 0, -5, 100, 50, 0)},
    {"long thin surfacing along Y", Box(0, 0, -2, 100, 2500, 0)},
    {"long thin along X, far out", Box(10000, 300, -1, 12500, 400, 0)},
    {"100 m strip", Box(-50000, 0, 0, 50000, 10, 1)},
    {"tiny engraving", Box(5, 5, -0.01f, 5.02f, 5.01f, 0)},
    {"tall and narrow", Box(0, 0, -800, 1, 1, 0)},
    {"flat plate seen edge-on", Box(0, 0, 0, 600, 400, 0)},
    {"a single point", Box(20, 30, -1, 20, 30, -1)},
    {"a plunge", Box(0, 0, -2, 0, 0, 5)},
};

struct Viewport {
    int width, height;
};
const Viewport Viewports[] = {{1280, 800}, {400, 300}, {300, 800}};

ViewMatrices::Matrix Matrix(const Mat4& m)
{
    ViewMatrices::Matrix r{};
    std::copy(m.m, m.m + 16, r.begin());
    return r;
}

// Window points of the box's corners as the frame's matrices place them.
std::vector<ViewMatrices::Point> Corners(ViewState& v, int mode, const Viewport& vp, const ViewFit::Extents& e)
{
    const ViewMatrices::Matrix camera = Matrix(v.Camera(mode, vp.width, vp.height));
    const ViewMatrices::Matrix projection = Matrix(v.Projection(mode, vp.width, vp.height, 0, false));
    std::vector<ViewMatrices::Point> out;
    for (int c = 0; c < 8; ++c) {
        const double x = c & 1 ? e.max[0] : e.min[0], y = c & 2 ? e.max[1] : e.min[1], z = c & 4 ? e.max[2] : e.min[2];
        const auto w = ViewMatrices::Project({x, z, -y}, camera, projection, {0, 0, vp.width, vp.height});
        EXPECT_TRUE(w.has_value());
        if (w)
            out.push_back(*w);
    }
    return out;
}

} // namespace

// Every corner of the part lands inside the view and between the depth
// planes, and the part takes the view's width or height but for the margin;
// a point or a line, as a box of the least size about it.
TEST(ViewFitTest, EveryShapeFillsEveryViewWithinItsMargin)
{
    const int modes[] = {ViewState::ViewTop, ViewState::ViewFront, ViewState::ViewRight, ViewState::View3d};
    for (const Shape& s : Shapes)
        for (const Viewport& vp : Viewports)
            for (int mode : modes) {
                const std::string what =
                    std::string(s.name) + " mode " + std::to_string(mode) + " " + std::to_string(vp.width);
                ViewState v;
                v.fitToProgram = true;
                v.Fit(mode, vp.width, vp.height, s.e, ViewFit::Extents());
                for (const ViewMatrices::Point& p : Corners(v, mode, vp, s.e)) {
                    EXPECT_GE(p[0], -0.5) << what;
                    EXPECT_LE(p[0], vp.width + 0.5) << what;
                    EXPECT_GE(p[1], -0.5) << what;
                    EXPECT_LE(p[1], vp.height + 0.5) << what;
                    EXPECT_GT(p[2], 0) << what << ": in front of the near plane";
                    EXPECT_LT(p[2], 1) << what << ": before the far plane";
                }
                // What is framed: the part, or the box of the least size about a point or a line.
                double minX = 1e30, maxX = -1e30, minY = 1e30, maxY = -1e30, reach = 0;
                for (const ViewMatrices::Point& p : Corners(v, mode, vp, s.e.Framed())) {
                    minX = std::min(minX, p[0]), maxX = std::max(maxX, p[0]);
                    minY = std::min(minY, p[1]), maxY = std::max(maxY, p[1]);
                    // How far out from the middle a corner reaches, as a share of the half view.
                    reach = std::max({reach, std::fabs(p[0] - vp.width / 2.0) / (vp.width / 2.0),
                                      std::fabs(p[1] - vp.height / 2.0) / (vp.height / 2.0)});
                }
                // Centred (in perspective the near end is drawn larger: its picture is centred).
                EXPECT_NEAR((minX + maxX) / 2, vp.width / 2.0, vp.width / 100.0) << what;
                EXPECT_NEAR((minY + maxY) / 2, vp.height / 2.0, vp.height / 100.0) << what;
                // A part seen edge-on in a flat view is a line: it still fills the other way.
                // Zoom stops at 100 pixels a millimetre.
                if (mode != ViewState::View3d && v.scale < 100) {
                    EXPECT_NEAR(std::max((maxX - minX) / vp.width, (maxY - minY) / vp.height), 1 - 2 * ViewFit::Margin,
                                0.01)
                        << what;
                }
                if (mode == ViewState::View3d) {
                    EXPECT_GT(reach, 0.85) << what << ": as near as fits";
                }
                EXPECT_LE(reach, 1 - 2 * ViewFit::Margin + 0.01) << what;
            }
}

// The operator turns the framed part any way: it stays between the planes.
TEST(ViewFitTest, TurnedPartStaysBetweenTheDepthPlanes)
{
    const Viewport vp{1280, 800};
    for (const Shape& s : Shapes) {
        ViewState v;
        v.fitToProgram = true;
        v.Fit(ViewState::View3d, vp.width, vp.height, s.e, ViewFit::Extents());
        for (float rx : {0.0f, 90.0f, 180.0f, -37.0f})
            for (float ry : {0.0f, 45.0f, 90.0f, 200.0f}) {
                v.rotX = rx;
                v.rotY = ry;
                for (const ViewMatrices::Point& p : Corners(v, ViewState::View3d, vp, s.e)) {
                    EXPECT_GT(p[2], 0) << s.name << " " << rx << " " << ry;
                    EXPECT_LT(p[2], 1) << s.name << " " << rx << " " << ry;
                }
            }
    }
}

// Without a program the machine is framed; the program when asked.
TEST(ViewFitTest, FitsTheMachineOrTheProgramAsAsked)
{
    const ViewFit::Extents machine = Box(0, 0, -100, 400, 300, 0), program = Box(0, 0, -1, 100, 2500, 0);
    ViewState v;
    v.Fit(ViewState::ViewTop, 1000, 1000, program, machine);
    EXPECT_FLOAT_EQ(v.panX, -200);
    EXPECT_FLOAT_EQ(v.scale, 900.0f / 400);
    v.fitToProgram = true;
    v.Fit(ViewState::ViewTop, 1000, 1000, program, machine);
    EXPECT_FLOAT_EQ(v.panY, -1250);
    EXPECT_FLOAT_EQ(v.scale, 900.0f / 2500);
}

class ViewFitRecorderTest : public RecorderFixture {};

// The extents the view is framed by are those of what is drawn: a preview
// cut at its line limit is framed by the drawn part, and a long program
// under the limit by all of it.
TEST_F(ViewFitRecorderTest, ExtentsCoverWhatIsDrawnOfLongPrograms)
{
    struct Case {
        int maxLines;
        int cutMode;
        bool cut;
        float yMax;
    };
    // 400,000 moves: rows 100 mm long of 100 moves, 0.25 mm apart, 1000 mm in all.
    const Case cases[] = {{1000000, 0, false, 1000.0f}, {100000, 0, true, 250.0f}, {100000, 2, true, 1000.0f}};
    for (const Case& c : cases) {
        settings.previewMaxLines = c.maxLines;
        settings.previewCutMode = c.cutMode;
        m_actual.pos = Axes(0, 0, 0);
        Start();
        m_rec->SetLineCount(400000);
        int line = 0;
        for (int row = 0; row < 4000; ++row)
            for (int i = 1; i <= 100; ++i) {
                m_rec->SetLine(++line);
                const double x = row % 2 == 0 ? i : 100 - i;
                Feed(Axes(x, i == 100 ? (row + 1) * 0.25 : row * 0.25, -1));
            }
        const Preview& p = Finish();
        EXPECT_EQ(p.cut, c.cut) << c.maxLines;
        // Every fourth move drawn still reaches the ends, give or take a move.
        EXPECT_NEAR(p.box.Max(1), c.yMax, 0.25) << c.maxLines << " mode " << c.cutMode;
        EXPECT_NEAR(p.box.Size(0), 100, 4) << c.maxLines;
    }
}

// A program that only moves in rapids, or cuts at a single point, is framed by what it draws.
TEST_F(ViewFitRecorderTest, ArcsBulgeAndRapidsFrameAProgramThatCutsNothing)
{
    Start();
    m_rec->AddArc(Axes(20, 0, 0), XyzVector(10, 0, 0), 10.0, 2, true); // half circle above Y 0
    const Preview& arc = Finish();
    EXPECT_NEAR(arc.box.Max(1), 10, 0.01) << "the arc's top, not only its ends";

    Start();
    Rapid(Axes(-50, 0, 0));
    Rapid(Axes(50, 80, 0));
    const Preview& rapids = Finish();
    EXPECT_EQ(rapids.box.Min(0), -50);
    EXPECT_EQ(rapids.box.Max(1), 80);
    EXPECT_EQ(rapids.drawn.Min(0), -50);
    EXPECT_EQ(rapids.drawn.Max(1), 80);
}

class ViewFitWholeProgramTest : public FrameFixture {};

// The view shows each program whole: a last rapid lift above the cut is in
// the frame in every view, and where the machine stood before the program is
// not.
TEST_F(ViewFitWholeProgramTest, ALastRapidLiftIsFramed)
{
    Prime();
    m_actual.pos = Axes(-400, -300, 0);
    Start();
    Rapid(Axes(0, 0, 10));
    Feed(Axes(0, 0, -1));
    Feed(Axes(30, 0, -1));
    Feed(Axes(30, 20, -1));
    Rapid(Axes(30, 20, 10));
    m_rec->EndProgram();
    m_frames.SetPreview(m_rec->TakePreview());
    const Viewport vp{800, 600};
    for (const int mode : {ViewState::View3d, ViewState::ViewFront, ViewState::ViewRight}) {
        in.viewMode = mode;
        ASSERT_TRUE(m_frames.Render(in));
        double minY = 1e30, maxY = -1e30;
        for (const ViewMatrices::Point& p : Corners(m_frames.View(), mode, vp, Box(0, 0, -1, 30, 20, 10))) {
            EXPECT_GE(p[0], -0.5) << mode;
            EXPECT_LE(p[0], vp.width + 0.5) << mode;
            EXPECT_GE(p[1], -0.5) << mode;
            EXPECT_LE(p[1], vp.height + 0.5) << mode;
            minY = std::min(minY, p[1]), maxY = std::max(maxY, p[1]);
        }
        EXPECT_GT(maxY - minY, vp.height * 0.3) << mode << ": the program fills the view, not the machine's start";
    }
}

class ViewFitFrameTest : public FrameFixture {};

// A view switched to frames the program, a new program is framed anew, and
// the same program handed over again keeps the operator's zoom; a cut
// preview's frames carry the notice.
TEST_F(ViewFitFrameTest, EachViewSwitchedToIsFramed)
{
    Prime();
    m_frames.SetPreview(Rectangle(100, 2500));
    in.viewMode = ViewState::ViewTop;
    ASSERT_TRUE(m_frames.Render(in));
    EXPECT_FLOAT_EQ(m_frames.View().scale, 600 * 0.9f / 2500);
    EXPECT_TRUE(m_sink.notices.empty());

    in.viewMode = ViewState::View3d;
    ASSERT_TRUE(m_frames.Render(in));
    ViewState& v = m_frames.View();
    EXPECT_GT(v.eyeDistance, 1250) << "the eye stands outside the part";
    const Viewport vp{800, 600};
    for (const ViewMatrices::Point& p : Corners(v, ViewState::View3d, vp, Box(0, 0, 0, 100, 2500, 0))) {
        EXPECT_GE(p[1], 0);
        EXPECT_LE(p[1], 600);
    }

    // Back to the top view: framed again; zoomed by the operator, then the
    // same program again: the zoom stays.
    in.viewMode = ViewState::ViewTop;
    ASSERT_TRUE(m_frames.Render(in));
    EXPECT_FLOAT_EQ(v.scale, 600 * 0.9f / 2500);
    EXPECT_FLOAT_EQ(v.panY, -1250);
    v.targetScale = 1;
    ASSERT_TRUE(m_frames.Render(in));
    m_frames.SetPreview(Rectangle(100, 2500));
    ASSERT_TRUE(m_frames.Render(in));
    EXPECT_FLOAT_EQ(v.scale, 1);

    // A cut program of other extents is framed anew and says it is cut.
    settings.previewMaxLines = 3;
    m_actual.pos = Axes(0, 0, 10);
    Start();
    for (int i = 1; i <= 6; ++i) {
        m_rec->SetLine(i);
        Feed(Axes(10 * i, i % 2 * 10, 0));
    }
    m_rec->EndProgram();
    m_frames.SetPreview(m_rec->TakePreview());
    ASSERT_TRUE(m_frames.Render(in));
    EXPECT_FLOAT_EQ(v.scale, 800 * 0.9f / 20) << "the three drawn lines, 20 mm across";
    EXPECT_EQ(m_sink.notices, std::vector<std::string>{"Preview cut: only the first 3 lines are shown"});
}
