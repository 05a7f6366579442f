// The profile view's fit, pan and zoom, drawn into a recording sink.
#include "import/ProfileView.h"
#include "import/ProfileSink.h"
#include "postprocessor/PostProcessor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Turns each drawing call into one line of text, so that a test can compare order and coordinates
// as strings. The user scale goes to its own field instead of the list, so the positions used with
// at() count only clear, pen and shape calls.
class Recorder : public ProfileSink {
public:
    void Clear() override { calls.push_back("clear"); }
    void SetUserScale(double s) override { scale = s; }
    void SetPen(unsigned char r, unsigned char g, unsigned char b) override
    {
        calls.push_back("pen " + std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b));
    }
    void Line(int x1, int y1, int x2, int y2) override { calls.push_back("line " + Xy(x1, y1) + " " + Xy(x2, y2)); }
    void Arc(int x1, int y1, int x2, int y2, int xc, int yc) override
    {
        calls.push_back("arc " + Xy(x1, y1) + " " + Xy(x2, y2) + " " + Xy(xc, yc));
    }
    void Circle(int x, int y, int r) override { calls.push_back("circle " + Xy(x, y) + " " + std::to_string(r)); }
    static std::string Xy(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }

    std::vector<std::string> calls;
    double scale = 0;
};

// A 100 x 50 drawing from (10, 20): a line along its top, an arc, a circle.
class ProfileViewTest : public ::testing::Test {
protected:
    // Each shape gets its own layer, in the order added: A is layer 0, B is 1, C is 2. The extents
    // come last so that they cover all three: the circle spans y 20 to 70, and the arc starts at x
    // = 110.
    void SetUp() override
    {
        pp.GCaddLine(DL_LineData(10, 20, 0, 110, 20, 0), "A");
        pp.GCaddCircle(DL_CircleData(60, 45, 0, 25), "B");
        pp.GCaddArc(DL_ArcData(100, 60, 0, 10, 0, 90), "C", false);
        pp.CalcExtents();
    }
    // The view keeps its pan, zoom and selection between calls, but each call records into a fresh
    // sink, so the list holds one picture only. The default 201 pixels leave 200 steps between the
    // first and last pixel.
    std::vector<std::string> Draw(int w = 201, int h = 201)
    {
        Recorder r;
        view.Draw(pp, w, h, r);
        scale = r.scale;
        return r.calls;
    }
    PostProcessor pp;
    ProfileView view;
    double scale = 0;
};

TEST_F(ProfileViewTest, FitsTheExtentsAtTheTopLeft)
{
    ASSERT_DOUBLE_EQ(pp.m_extents.size.x, 100);
    ASSERT_DOUBLE_EQ(pp.m_extents.size.y, 50);
    // sx = 200 / 100 = 2 is below sy = 200 / 50 = 4.
    const auto calls = Draw();
    EXPECT_EQ(calls.at(0), "clear");
    EXPECT_EQ(calls.at(1), "pen 0,128,0");
    EXPECT_EQ(calls.at(2), "line 0,0 200,0");
    // Each shape is preceded by its own pen call, hence the even positions. Centre: (60 - 10) * 2
    // = 100 and (45 - 20) * 2 = 50; radius 25 * 2 = 50.
    EXPECT_EQ(calls.at(4), "circle 100,50 50");
    // Counter-clockwise arc from 0 to 90 degrees: the end point first.
    EXPECT_EQ(calls.at(6), "arc 180,100 200,80 180,80");
    EXPECT_DOUBLE_EQ(scale, 1.0);
    EXPECT_TRUE(view.Drawn());
}

TEST_F(ProfileViewTest, LeftDragPansByTheMouseStepTimesTheZoom)
{
    view.Press(ProfileView::Button::Left, 50, 50);
    EXPECT_TRUE(view.Move(57, 47));
    // The move has already asked for the redraw, so the release asks for none.
    EXPECT_TRUE(view.Release() == false);
    EXPECT_DOUBLE_EQ(view.PanX(), 7);
    EXPECT_DOUBLE_EQ(view.PanY(), -3);
    // The line starts 7, -3 logical units off, scaled by the zoom on screen.
    EXPECT_EQ(Draw().at(2), "line 7,-3 207,-3");
}

struct ZoomCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits or
    // underscores.
    const char* name;
    std::vector<int> ys; // right drag from y = 100 through these
    double zoom;
    bool redraw; // the last step asks for a redraw
};

class ProfileZoom : public ::testing::TestWithParam<ZoomCase> {};

TEST_P(ProfileZoom, RightDragZooms)
{
    ProfileView view;
    view.Press(ProfileView::Button::Right, 100, 100);
    bool redraw = false;
    // The first step also jumps 200 pixels sideways, which must change neither zoom nor pan.
    for (int y : GetParam().ys)
        redraw = view.Move(300, y);
    EXPECT_NEAR(view.Zoom(), GetParam().zoom, 1e-12);
    EXPECT_EQ(redraw, GetParam().redraw);
    EXPECT_DOUBLE_EQ(view.PanX(), 0);
}

INSTANTIATE_TEST_SUITE_P(Steps, ProfileZoom,
                         ::testing::Values(ZoomCase{"TenDown", {110}, 1.1, true}, ZoomCase{"TenUp", {90}, 0.9, true},
                                           ZoomCase{"Horizontal", {100}, 1.0, false},
                                           ZoomCase{"DownThenUp", {110, 100}, 1.1 * 0.9, true},
                                           ZoomCase{"HundredUp", {0}, 0.1, true}, ZoomCase{"FarUp", {-500}, 0.1, true},
                                           ZoomCase{"Floor", {0, -100, -200}, 0.01, true},
                                           ZoomCase{"Ceiling", {1000, 2000, 3000}, 100, true}),
                         [](const auto& c) { return std::string(c.param.name); });

TEST_F(ProfileViewTest, RedrawOnReleaseAndPlainClicks)
{
    view.SetRedrawOnRelease(true);
    view.Press(ProfileView::Button::Right, 0, 0);
    // The zoom changes at once; only the request to redraw waits for the release.
    EXPECT_FALSE(view.Move(0, 10));
    EXPECT_TRUE(view.Release());
    EXPECT_NEAR(view.Zoom(), 1.1, 1e-12);
    EXPECT_FALSE(view.Release());
    EXPECT_FALSE(view.Move(0, 50)); // no button held
    EXPECT_NEAR(view.Zoom(), 1.1, 1e-12);
    EXPECT_FALSE(view.Reset()); // nothing drawn yet
    Draw();
    EXPECT_TRUE(view.Reset());
}

TEST_F(ProfileViewTest, ZoomIsTheUserScale)
{
    view.Press(ProfileView::Button::Right, 0, 0);
    view.Move(0, 10);
    Draw();
    EXPECT_NEAR(scale, 1.1, 1e-12);
}

TEST_F(ProfileViewTest, DisabledSegmentsAndUnusedLayers)
{
    pp.m_layers[0].m_segments[0].m_enabled = false; // the line
    // The circle's own flag stays on, yet it appears in neither picture below.
    pp.m_layers[1].m_params.m_enabled = false;      // the circle's layer
    view.Select(2, 0);
    auto calls = Draw();
    EXPECT_EQ(calls, (std::vector<std::string>{"clear", "pen 0,255,0", "arc 180,100 200,80 180,80"}));
    view.SetShowDisabled(true);
    calls = Draw();
    EXPECT_EQ(calls, (std::vector<std::string>{"clear", "pen 128,0,0", "line 0,0 200,0"}));
}

TEST(ProfileViewEmpty, EmptyOrPointDrawingsDrawNothing)
{
    PostProcessor pp;
    ProfileView view;
    Recorder r;
    view.Draw(pp, 100, 100, r);
    // Without segments the sink isn't even cleared, but the view still counts as drawn.
    EXPECT_TRUE(r.calls.empty());
    EXPECT_TRUE(view.Drawn());

    pp.GCaddLine(DL_LineData(5, 5, 0, 5, 5, 0), "A");
    pp.CalcExtents();
    view.Draw(pp, 100, 100, r);
    EXPECT_EQ(r.calls, std::vector<std::string>{"clear"});

    // Zero height: fitted by the width alone.
    PostProcessor flat;
    flat.GCaddLine(DL_LineData(0, 5, 0, 50, 5, 0), "A");
    flat.CalcExtents();
    Recorder f;
    view.Draw(flat, 101, 101, f);
    // The scale is 100 / 50 = 2, so the line ends at x = 100.
    EXPECT_EQ(f.calls.back(), "line 0,0 100,0");
}

} // namespace
