#include <gtest/gtest.h>

#include <cmath>

#include <vector>

#include "toolpath/ViewNavigation.h"

namespace {
const ViewMatrices::Matrix Identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
const ViewMatrices::Viewport Port = {0, 0, 200, 100};
} // namespace

TEST(NavigationTest, WheelIn3dNarrowsTheAngleThenStops)
{
    const struct {
        float fov, scale;
        bool out;
        float fovAfter, scaleAfter;
        bool changed;
    } cases[] = {
        {3, 1, false, 2, 1, true},         {2, 1, false, 1, 1, true},      {1, 1, false, 1, 1, false},
        {45, 0.1f, true, 45, 0.1f, false}, {45, 1, true, 45, 0.95f, true}, {43, 1, true, 45, 1, true},
        {2, 1, true, 3, 1, true},          {3, 1, true, 4, 1, true},       {10, 0.5f, false, 10, 0.55f, true},
        {10, 0.98f, false, 10, 1, true},
    };
    for (const auto& c : cases) {
        ViewState v;
        v.fieldOfView = c.fov;
        v.scale = c.scale;
        ViewNavigation nav(v);
        EXPECT_EQ(nav.WheelStep3d(c.out), c.changed) << c.fov << " " << c.scale << " " << c.out;
        EXPECT_FLOAT_EQ(v.fieldOfView, c.fovAfter) << c.fov << " " << c.scale << " " << c.out;
        EXPECT_FLOAT_EQ(v.scale, c.scaleAfter) << c.fov << " " << c.scale << " " << c.out;
    }
}

// A long part framed below the zoom-out floor keeps its scale zooming out
// and zooms in from it.
TEST(NavigationTest, FlatWheelTargetsAScaleWithinLimits)
{
    const struct {
        float scale;
        bool out;
        float target;
    } cases[] = {{1, false, 1.05f}, {1, true, 1 / 1.05f}, {99, false, 100},       {0.051f, true, 0.05f},
                 {100, false, 100}, {0.01f, true, 0.01f}, {0.01f, false, 0.0105f}};
    for (const auto& c : cases) {
        ViewState v;
        v.scale = c.scale;
        ViewNavigation(v).WheelFlat(c.out);
        EXPECT_FLOAT_EQ(v.targetScale, c.target) << c.scale << " " << c.out;
    }
}

// A wheel step at a zoom limit, or where the matrices cannot be inverted,
// changes neither the zoom nor the pan; one that zooms moves the pan to
// keep the point under an off-centre pointer.
TEST(NavigationTest, WheelAtALimitOrWithoutAnInverseLeavesTheView)
{
    const struct {
        const char* name;
        int mode;
        float fov, scale;
        bool out;
        bool changed;
    } cases[] = {
        {"3-D widest and smallest, out", ViewState::View3d, 45, 0.1f, true, false},
        {"3-D narrowest, in", ViewState::View3d, 1, 1, false, false},
        {"3-D no inverse", ViewState::View3d, 20, 0, false, false},
        {"3-D 3 degrees, in", ViewState::View3d, 3, 1, false, true},
        {"3-D 45 degrees, out", ViewState::View3d, 45, 1, true, true},
        {"top at the largest, in", ViewState::ViewTop, 45, 100, false, false},
        {"front at the smallest, out", ViewState::ViewFront, 45, 0.05f, true, false},
        {"right, in", ViewState::ViewRight, 45, 1, false, true},
    };
    for (const auto& c : cases) {
        ViewState v;
        v.fieldOfView = c.fov;
        v.scale = v.targetScale = c.scale;
        v.panX = 10;
        v.panY = -20;
        ViewNavigation nav(v);
        if (c.mode == ViewState::View3d)
            EXPECT_EQ(nav.WheelZoom3d(c.out, 30, 20, 1.0f, Port, 0), c.changed) << c.name;
        else
            nav.WheelFlatAt(c.out, 30, 20, Port[2], Port[3]);
        EXPECT_EQ(v.panX != 10 || v.panY != -20, c.changed) << c.name;
        EXPECT_EQ(v.fieldOfView != c.fov || v.targetScale != c.scale || v.scale != c.scale, c.changed) << c.name;
    }
    // Narrowing from 3 degrees: 2, 1, and there it stays.
    ViewState v;
    v.fieldOfView = 3;
    ViewNavigation nav(v);
    for (float fov : {2.0f, 1.0f, 1.0f}) {
        nav.WheelZoom3d(false, 30, 20, 1.0f, Port, 0);
        EXPECT_FLOAT_EQ(v.fieldOfView, fov);
    }
}

TEST(NavigationTest, DoubleClicksAlternateProgramAndMachineFit)
{
    ViewState v;
    v.fitToProgram = true;
    ViewNavigation nav(v);
    std::vector<bool> fits;
    for (int i = 0; i < 3; ++i) {
        nav.FitToggle();
        EXPECT_EQ(nav.Mode(), ViewNavigation::Fitting);
        fits.push_back(v.fitToProgram);
    }
    EXPECT_EQ(fits, (std::vector<bool>{false, true, false}));
}

TEST(NavigationTest, RightPressPicksThePointUnderTheCursor)
{
    ViewState v;
    v.center[0] = 0;
    v.center[1] = 0;
    v.center[2] = 0.5f; // view point (0, 0.5, 0): window depth 0.5 in the identity frame
    ViewNavigation nav(v);
    // Identity matrices: window (x, y, z) maps to (-1..1, -1..1, 2z - 1).
    const struct {
        float depth;
        double z;
    } cases[] = {{0.25f, -0.5}, {1.0f, 0.0}, {0.0f, 0.0}};
    for (const auto& c : cases) {
        nav.StartRotate(150, 25, true, c.depth, Identity, Identity, Port);
        ASSERT_TRUE(nav.PivotValid()) << c.depth;
        EXPECT_NEAR(nav.Pivot()[0], 0.5, 1e-12);
        EXPECT_NEAR(nav.Pivot()[1], 0.5, 1e-12); // window y counts from the bottom
        EXPECT_NEAR(nav.Pivot()[2], c.z, 1e-12) << c.depth;
    }
    // The cursor outside the window is clamped to its edge.
    nav.StartRotate(500, -20, true, 0.5f, Identity, Identity, Port);
    ASSERT_TRUE(nav.PivotValid());
    EXPECT_NEAR(nav.Pivot()[0], 2.0 * 199 / 200 - 1, 1e-12);
    EXPECT_NEAR(nav.Pivot()[1], 1, 1e-12);
}

TEST(NavigationTest, NoPivotForSingularMatricesOrFlatViewsButRotationGoesOn)
{
    ViewState v;
    ViewNavigation nav(v);
    const ViewMatrices::Matrix singular{};
    nav.StartRotate(10, 10, true, 0.5f, Identity, singular, Port);
    EXPECT_FALSE(nav.PivotValid());
    nav.StartRotate(10, 10, false, 0.5f, Identity, Identity, Port);
    EXPECT_FALSE(nav.PivotValid());
    EXPECT_EQ(nav.Mode(), ViewNavigation::Rotating);
    const float panX = v.panX;
    nav.KeepPivotUnderCursor(20, 30, Identity, Identity, Port); // no pivot: pan stays
    EXPECT_EQ(v.panX, panX);
    nav.Rotate(20, 30);
    nav.Rotate(25, 30);
    // The first step is taken on the second move: x 10 -> 20 turns about Y.
    EXPECT_FLOAT_EQ(v.rotY, 10);
    EXPECT_FLOAT_EQ(v.rotX, 20);
    EXPECT_FLOAT_EQ(v.rotStepY, 5);
    EXPECT_FLOAT_EQ(v.rotStepX, 0);
    nav.Release();
    nav.Rotate(40, 40);
    EXPECT_FLOAT_EQ(v.rotY, 10);
}

TEST(NavigationTest, PanFollowsTheMouse)
{
    // 3-D: a pixel of a view 400 pixels high spans 2 * eye * tan(fov / 2) / 400
    // where the picture's centre stands, whatever the zoom.
    const float at45 = 2 * 200 * std::tan(22.5f * 0.017453292f) / 400, at2 = 2 * 200 * std::tan(0.017453292f) / 400;
    const struct {
        bool view3d;
        float fov, scale;
        float panX, panY;
    } cases[] = {
        {false, 45, 2, 5, -2.5f}, // pixels over the scale
        {true, 45, 1, 10 * at45, -5 * at45},
        {true, 45, 0.5f, 10 * at45, -5 * at45},
        {true, 2, 1, 10 * at2, -5 * at2}, // zoomed in: the picture moves as far on screen
    };
    for (const auto& c : cases) {
        ViewState v;
        v.fieldOfView = c.fov;
        v.scale = c.scale;
        v.eyeDistance = 200;
        ViewNavigation nav(v);
        nav.StartPan(100, 100);
        nav.Pan(110, 105, c.view3d, 400);
        EXPECT_NEAR(v.panX, c.panX, 1e-4) << c.view3d << " " << c.fov << " " << c.scale;
        EXPECT_NEAR(v.panY, c.panY, 1e-4) << c.view3d << " " << c.fov << " " << c.scale;
    }
}

TEST(NavigationTest, PanShiftIsTakenInViewSpace)
{
    ViewState v;
    ViewNavigation nav(v);
    ViewMatrices::Matrix turn = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 5, 5, 5, 1}; // 90 deg about z, moved
    nav.AddPanShift({1, 2, 3}, {4, 6, 3}, turn);
    EXPECT_FLOAT_EQ(v.panX, -4); // (3, 4) turned: (-4, 3)
    EXPECT_FLOAT_EQ(v.panY, 3);
}
