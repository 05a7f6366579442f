/*
 * Renders the toolpath view into images and checks pixels for logo, machine box, tool marker, hole
 * job model, surface map, work arrows and foam cutter wire, and drives the view menu. A test
 * changes settings or switches, shows a short program, renders a frame and probes the pixels that
 * belong to known machine points. The fixture writes the scene models to a folder of its own, and
 * tests that need them load them from there. Changes to the work transformation or the surface map
 * are passed on to the view before the next frame is taken.
 */
#include "BlockMesh.h"
#include "ToolPathViewFixture.h"

#include <filesystem>
#include <fstream>

#include <wx/menu.h>

#include "ShapeModels.h"
#include "coordinates/SurfaceMapping.h"
#include "coordinates/Transformation.h"
#include "interpreter/MachineState.h"
#include "parameters/GeneralSettings.h"
#include "parameters/MachineKinds.h"
#include "parameters/ToolRecord.h"
#include "toolpath/StlWriter.h"
#include "toolpath/ViewMenu.h"
#include "toolpath/gui/GraficHoleModelView.h"

namespace {

// Counts the pixels that are not black, within a tolerance of 8, in a square of 2 * radius + 1
// pixels a side. The limits in the tests are to be read against its size: 9 pixels for radius 1,
// 25 for 2 and 49 for 3.
int LitPixel(const wxImage& img, const wxPoint& at, int radius)
{
    int n = 0;
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx)
            n += !Near(img, at.x + dx, at.y + dy, 0, 0, 0, 8);
    return n;
}
} // namespace

// The view with its scene models written to a folder of their own.
class ToolPathSceneViewTest : public ToolPathViewTest {
protected:
    void SetUp() override
    {
        ToolPathViewTest::SetUp();
        // A skip in the base class only returns from its own SetUp, so this one has to stop by
        // itself.
        if (IsSkipped())
            return;
        // The test's name is part of the folder name, so test cases running at the same time do
        // not write to or delete each other's files.
        m_dir = std::filesystem::temp_directory_path() /
                ("sceneview-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_dir);
        for (const ShapeModels::Model& m : ShapeModels::All()) {
            std::ofstream out(m_dir / m.file);
            StlWriter::WriteAscii(out, m.mesh, "model");
        }
    }
    void TearDown() override
    {
        // This also runs after a skipped SetUp. The path is then still empty and there is nothing
        // to remove.
        std::filesystem::remove_all(m_dir);
        ToolPathViewTest::TearDown();
    }
    std::string Dir() const { return m_dir.string(); }
    // The work transformation as the interpreter sets it; the view takes it
    // on its next refresh, as the main window's tick has it do.
    Transformation& Work() { return *m_state.GetActiveTrans(); }
    // Publishes the transformation first and then lets the view take it over. Tests call it after
    // each change to the work transformation or the surface map and before the next frame.
    void FollowTheMachine()
    {
        m_state.PublishTrans();
        m_view->FollowMachine(m_state);
    }

    std::filesystem::path m_dir;
    MachineState m_state{"SceneView"};
};

TEST_F(ToolPathSceneViewTest, LogoScreenShowsTheLogoAcrossTheWidth)
{
    m_view->LoadSceneModels(Dir(), Dir(), 1);
    const wxImage img = Frame();
    ASSERT_TRUE(m_view->Frames().LogoShown());
    const int mid = img.GetHeight() / 2;
    EXPECT_GT(LitPixel(img, wxPoint(img.GetWidth() / 2, mid), 3), 40) << "the logo's centre";
    // The widest step, below the middle, reaches both sides.
    int left = 0, right = 0;
    // Counts the lit rows next to the left and the right border, from the middle of the picture
    // down.
    for (int y = mid; y < img.GetHeight(); ++y) {
        left += !Near(img, 1, y, 0, 0, 0, 8);
        right += !Near(img, img.GetWidth() - 2, y, 0, 0, 0, 8);
    }
    EXPECT_GT(left, 10);
    EXPECT_GT(right, 10);
    // The square covers rows 1 to 7, which have to stay black.
    EXPECT_EQ(LitPixel(img, wxPoint(img.GetWidth() / 2, 4), 3), 0) << "flat: nothing at the top";
    const wxColour c(img.GetRed(img.GetWidth() / 2, mid), img.GetGreen(img.GetWidth() / 2, mid),
                     img.GetBlue(img.GetWidth() / 2, mid));
    EXPECT_GT(c.Green(), c.Red() + 20) << "material 1 is green";
}

TEST_F(ToolPathSceneViewTest, RightDoubleClickMenuSetsTheTopViewForTheNextFrame)
{
    GuiParameters& gui = Context().Gui();
    gui.viewMode = ViewState::View3d;
    gui.showMachine = false;
    gui.simpleMachine = true;
    Show(
        {{P(0, 0, 0), true}, {P(100, 0, 0), false}, {P(100, 50, 0), false}, {P(0, 50, 0), false}, {P(0, 0, 0), false}});
    Frame();
    ASSERT_EQ(m_view->Frames().Last().viewMode, ViewState::View3d);

    std::vector<std::pair<int, bool>> items;
    // The callback stands in for the popup, which would wait for a user. It notes the items and
    // their check marks first and then sends the command of the top view, so the list shows the
    // state before the choice.
    m_view->SetMenuPopup([&](wxMenu& menu, const wxPoint&) {
        for (const wxMenuItem* item : menu.GetMenuItems())
            if (!item->IsSeparator())
                items.emplace_back(item->GetId(), item->IsChecked());
        menu.SendEvent(ViewMenu::IdTop);
    });
    // The event goes straight to the view's handler, so the test needs no real mouse.
    wxMouseEvent dclick(wxEVT_RIGHT_DCLICK);
    dclick.SetEventObject(m_view);
    dclick.m_x = 200;
    dclick.m_y = 150;
    m_view->GetEventHandler()->ProcessEvent(dclick);
    // The check marks follow the switches set above: 3-D view on, machine off, simple machine on.
    const std::vector<std::pair<int, bool>> want = {{ViewMenu::Id3d, true},       {ViewMenu::IdTop, false},
                                                    {ViewMenu::IdRight, false},   {ViewMenu::IdFront, false},
                                                    {ViewMenu::IdMachine, false}, {ViewMenu::IdSimpleMachine, true}};
    EXPECT_EQ(items, want);
    // The choice is stored at once, while the picture follows with the next frame.
    EXPECT_EQ(gui.viewMode, ViewState::ViewTop);

    const wxImage img = Frame();
    EXPECT_EQ(m_view->Frames().Last().viewMode, ViewState::ViewTop);
    // Seen from above for the first time, framed: the 100 x 50 rectangle takes
    // the width but for the margins.
    int minX = img.GetWidth(), minY = img.GetHeight(), maxX = -1, maxY = -1;
    // Finds the bounds of all pixels that are not black. In an empty picture the maxima stay at -1
    // and the checks fail.
    for (int y = 0; y < img.GetHeight(); ++y)
        for (int x = 0; x < img.GetWidth(); ++x)
            if (!Near(img, x, y, 0, 0, 0, 8)) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    // 100 mm take 0.9 of the 400 pixels, so 360, which is 3.6 pixels to a millimetre. The 50 mm
    // side has the same scale and takes 180.
    EXPECT_NEAR(maxX - minX, 400 * 0.9, 2);
    EXPECT_NEAR(maxY - minY, 400 * 0.9 / 2, 2);
}

TEST_F(ToolPathSceneViewTest, ShadedMachineWithRedKeepoutUntilSwitchedOff)
{
    Context().Settings().EditAxisParameters([](AxisParameters& p) {
        const double low[3] = {-50, -50, -100}, high[3] = {150, 100, 10};
        for (int i = 0; i < 3; ++i) {
            p.Axis[i].MinPosition = low[i];
            p.Axis[i].MaxPosition = high[i];
        }
    });
    Context().Settings().EditGeneralSettings([](GeneralSettings& g) {
        g.AtcHasKeepout = true;
        g.AtcKeepoutMin = {100, 60, -20};
        g.AtcKeepoutMax = {140, 90, 5};
    });
    GuiParameters& gui = Context().Gui();
    gui.showMachine = true;
    gui.simpleMachine = false;
    m_view->UpdateMachineModel();
    Show({{P(0, 0, 0), true}, {P(10, 0, 0), false}});
    ZoomOneToOne();
    const wxImage shaded = Frame();
    SaveImage(shaded, "ToolPathSceneView_ShadedMachineWithKeepout");

    // Counts hits along the upper far edge of the keep-out box at Y 90 and Z 5, for 31 points that
    // stay 5 mm away from both ends. Each point may be a pixel off in height. The colour 204 is
    // the red of 0.8 that the box is drawn with, times 255.
    auto red = [&](const wxImage& img) {
        int hits = 0;
        for (int x = 105; x <= 135; ++x) {
            const wxPoint p = Project(P(x, 90, 5));
            bool hit = false;
            for (int d = -1; d <= 1 && !hit; ++d)
                hit = Near(img, p.x, p.y + d, 204, 0, 0, 12);
            hits += hit;
        }
        return hits;
    };
    // Of the 31 points 25 are enough, which leaves room for rounding.
    EXPECT_GE(red(shaded), 25) << "the keep-out box's far edge";
    // The floor's checker tiles fill the box away from the program.
    const wxPoint floor = Project(P(-30, 70, 0));
    // The point is inside the machine box but away from the program and the keep-out zone, so what
    // lights it is the floor. More than 20 of 25 pixels have to be lit.
    EXPECT_GT(LitPixel(shaded, floor, 2), 20);

    // Switching off goes through the menu, so the test covers the command, the stored switch and
    // the next picture in one go.
    m_view->SetMenuPopup([](wxMenu& menu, const wxPoint&) { menu.SendEvent(ViewMenu::IdMachine); });
    m_view->ShowViewMenu(wxPoint(10, 10));
    ASSERT_FALSE(gui.showMachine);
    const wxImage hidden = Frame();
    // The keep-out box belongs to the machine display and has to vanish with it.
    EXPECT_EQ(red(hidden), 0);
    EXPECT_EQ(LitPixel(hidden, floor, 2), 0);
}

TEST_F(ToolPathSceneViewTest, ToolMarkerIsTheShapeOfTheToolInUse)
{
    ToolRecord mill;
    mill.numT = 1;
    mill.type = 1; // end mill
    mill.dia1 = 12;
    mill.len1 = 30;
    m_view->LoadSceneModels(Dir(), Dir(), 1);
    m_view->SetToolEntries(ToolEntries(std::vector<ToolRecord>{mill}));
    m_view->SetCurrentTool(1);
    // The program runs at Y 40, away from the tool at Y 25, so its line does not light the pixels
    // probed around the tool.
    Show({{P(0, 40, 0), false}, {P(10, 40, 0), false}});
    ZoomOneToOne();
    const wxImage img = Frame();
    SaveImage(img, "ToolPathSceneView_EndMill12");
    // From above, a disc of 12 pixels around the tool at (50, 25).
    const wxPoint at = Project(P(50, 25, 0));
    // A probe 4 pixels out reaches to about 5, inside the disc's radius of 6. One that is 9 pixels
    // out starts at 8 and has to be black.
    for (const wxPoint d : {wxPoint(0, 0), wxPoint(4, 0), wxPoint(-4, 0), wxPoint(0, 4), wxPoint(0, -4)})
        EXPECT_GT(LitPixel(img, at + d, 1), 6) << d.x << "," << d.y;
    for (const wxPoint d : {wxPoint(9, 0), wxPoint(-9, 0), wxPoint(0, 9), wxPoint(0, -9)})
        EXPECT_EQ(LitPixel(img, at + d, 1), 0) << d.x << "," << d.y;

    m_view->SetCurrentTool(0); // no tool in the spindle: no marker
    const wxImage none = Frame();
    // Away from the program's first move, which leaves the tool to the left.
    EXPECT_EQ(LitPixel(none, at + wxPoint(4, 0), 1), 0);
    EXPECT_EQ(LitPixel(none, at + wxPoint(0, 4), 1), 0);
}

// A tool of the shipped shapes' size (6 x 65 mm) beside a 10 mm part is
// drawn at most a third of the view high: the part's path
// stays in sight around it, in the 3-D and the top view.
TEST_F(ToolPathSceneViewTest, TheToolBesideASmallPartLeavesItsPathInSight)
{
    ToolRecord mill;
    mill.numT = 1;
    mill.type = 1;
    mill.dia1 = ToolEntries::ShapeDiameter;
    mill.len1 = ToolEntries::ShapeLength;
    m_view->LoadSceneModels(Dir(), Dir(), 1);
    m_view->SetToolEntries(ToolEntries(std::vector<ToolRecord>{mill}));
    // The tool stands on the middle of the square's front edge.
    const AxisVector corners[4] = {P(45, 25, 0), P(55, 25, 0), P(55, 35, 0), P(45, 35, 0)};
    // The path starts and ends at the tool's place and runs once around the square. Unscaled, the
    // 65 mm tool would be 6.5 times as long as the square's side.
    for (int mode : {ViewState::View3d, ViewState::ViewTop}) {
        Context().Gui().viewMode = mode;
        Show({{P(50, 25, 0), false},
              {corners[1], false},
              {corners[2], false},
              {corners[3], false},
              {corners[0], false},
              {P(50, 25, 0), false}});
        m_view->FitView();
        // The same view is rendered without and with the tool, so that the two pictures differ
        // only by the marker.
        m_view->SetCurrentTool(0);
        const wxImage bare = Frame();
        m_view->SetCurrentTool(1);
        const wxImage tool = Frame();
        SaveImage(tool, "ToolPathSceneView_SmallPartTool" + std::to_string(mode));
        // The loops below read both pictures at the same pixel, which needs equal sizes.
        ASSERT_EQ(tool.GetSize(), bare.GetSize());

        // The marker is what the tool adds to the picture.
        wxRect marker;
        // Each changed pixel widens the rectangle, which starts empty and takes the first pixel as
        // it is.
        for (int y = 0; y < tool.GetHeight(); ++y)
            for (int x = 0; x < tool.GetWidth(); ++x)
                if (!Near(tool, x, y, bare.GetRed(x, y), bare.GetGreen(x, y), bare.GetBlue(x, y), 8))
                    marker.Union(wxRect(x, y, 1, 1));
        EXPECT_FALSE(marker.IsEmpty()) << mode << ": the tool is shown";
        EXPECT_LE(std::max(marker.width, marker.height), tool.GetHeight() / 3) << mode;

        // Of the edges' drawn points, as good as all show as without the tool.
        int drawn = 0, seen = 0;
        // Four edges with 41 points each give 164 samples, the corners counted twice.
        for (int e = 0; e < 4; ++e)
            for (int i = 0; i <= 40; ++i) {
                const AxisVector& a = corners[e];
                const AxisVector& b = corners[(e + 1) % 4];
                const double t = i / 40.0;
                const wxPoint p = Project(P(a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, 0));
                // A sample where the bare picture shows no line says nothing about the tool hiding
                // it, so it is left out.
                if (LitPixel(bare, p, 1) == 0)
                    continue;
                ++drawn;
                // A point counts as seen only if all nine pixels around it are the same in both
                // pictures.
                bool same = true;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int x = p.x + dx, y = p.y + dy;
                        same = same && Near(tool, x, y, bare.GetRed(x, y), bare.GetGreen(x, y), bare.GetBlue(x, y), 8);
                    }
                seen += same;
            }
        // At least 151 of the 164 samples must have counted, or the share below would rest on too
        // few points.
        EXPECT_GT(drawn, 150) << mode;
        // With all 164 drawn, at least 156 have to be unchanged.
        EXPECT_GE(seen, drawn * 0.95) << mode << ": " << seen << " of " << drawn << " edge points in sight";
    }
}

TEST_F(ToolPathSceneViewTest, HoleJobModelHangsFromTheWorkOrigin)
{
    const std::string path = (m_dir / "shoe.stl").string();
    {
        // The inner block closes the file, so it is complete on disk before it is read.
        std::ofstream out(path);
        StlWriter::WriteAscii(out, BlockMesh(40, 20, 10), "shoe");
    }
    // The text ends in the middle of a facet. The unnamed stream closes at the end of the
    // statement.
    std::ofstream(m_dir / "broken.stl") << "solid x\n facet normal 0 0 1\n  outer loop\n   vertex 1 2\n";
    GraficHoleModelView holes(*m_view);
    XyzVector lo, hi;
    EXPECT_FALSE(holes.GetModelExtents(lo, hi));
    // Reading and showing are two steps: a model that was read reaches the view only with
    // ShowModel.
    ASSERT_TRUE(holes.ReadModel(path));
    EXPECT_FALSE(holes.GetModelExtents(lo, hi)) << "a model read is shown only when handed over";
    holes.ShowModel();
    // The failed read must leave the earlier model in place, so that showing it again still gives
    // the block.
    EXPECT_FALSE(holes.ReadModel((m_dir / "broken.stl").string()));
    holes.ShowModel();
    ASSERT_TRUE(holes.GetModelExtents(lo, hi)) << "a damaged file keeps the model";
    // The extents are those of the model itself, before an offset is set.
    EXPECT_EQ(hi, XyzVector(40, 20, 10));
    holes.SetModelOffset({-40, 0, 0});
    holes.SetModelTool(1);
    EXPECT_EQ(m_view->ModelTool(), 1);

    AxisVector offset;
    offset[0] = -60;
    offset[1] = -30;
    Work().SetOffset(offset);
    FollowTheMachine();
    Show({{P(0, 0, 0), false}});
    ZoomOneToOne();
    const wxImage img = Frame();
    // Work origin (-60, -30) moved by -40 in X: the block covers X -100..-60, Y -30..-10.
    const wxPoint inside = Project(P(-80, -20, 0));
    // The probe is the middle of the block, 10 mm or more from its sides, so nearly the whole
    // square of 25 pixels has to be lit.
    ASSERT_GT(LitPixel(img, inside, 2), 20);
    EXPECT_GT(img.GetRed(inside.x, inside.y), img.GetGreen(inside.x, inside.y) + 20) << "material 16 is red";
    // The three probes lie outside the block: 10 mm to the right, 10 mm to the left and 7 mm
    // beyond its far side.
    EXPECT_EQ(LitPixel(img, Project(P(-50, -20, 0)), 2), 0);
    EXPECT_EQ(LitPixel(img, Project(P(-110, -20, 0)), 2), 0);
    EXPECT_EQ(LitPixel(img, Project(P(-80, -3, 0)), 2), 0);
}

TEST_F(ToolPathSceneViewTest, TiltedSurfaceMapIsDrawnWhileTheMapIsOn)
{
    // 5 by 5 nodes over X -80..-20, Y -60..-20, rising along X; drawn over
    // the rectangle widened by one spacing (X -95..-5, Y -70..-10).
    SurfaceMapping& map = TheSurfaceMapping();
    // The map is shared by the whole process. The guard clears it even when a failed ASSERT leaves
    // the test early, so later tests do not find it set.
    struct Cleared {
        SurfaceMapping& map;
        ~Cleared() { map.Clear(); }
    } cleared{map};
    // Five nodes have four gaps between them: 60 / 4 = 15 mm apart in X and 40 / 4 = 10 mm in Y.
    ASSERT_TRUE(map.SetBoundaries(-80, -60, -20, -20, 5, 5));
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 5; ++i)
            ASSERT_TRUE(map.SetValue(i, j, 0.2 * i));
    map.Enable(true);
    ASSERT_TRUE(map.IsEnabled());
    FollowTheMachine();
    EXPECT_TRUE(m_view->SurfaceShown());
    Show({{P(0, 0, 0), false}});
    ZoomOneToOne();
    const wxImage img = Frame();
    EXPECT_GT(LitPixel(img, Project(P(-50, -40, 0)), 3), 30);
    // The probe is 15 mm to the left of the widened rectangle's edge at X -95.
    EXPECT_EQ(LitPixel(img, Project(P(-110, -40, 0)), 2), 0) << "outside the grid";

    map.Enable(false);
    FollowTheMachine();
    EXPECT_FALSE(m_view->SurfaceShown());
    EXPECT_EQ(LitPixel(Frame(), Project(P(-50, -40, 0)), 3), 0) << "a map switched off is not drawn";
}

namespace {
// Works for any of the three channels in spite of its name. The chosen channel must be above 60
// and more than 40 above both others; the remainder by 3 finds these, for green (1) blue (2) and
// red (0).
bool Reddish(const wxImage& img, const wxPoint& p, int channel)
{
    const int c[3] = {img.GetRed(p.x, p.y), img.GetGreen(p.x, p.y), img.GetBlue(p.x, p.y)};
    return c[channel] > 60 && c[channel] > c[(channel + 1) % 3] + 40 && c[channel] > c[(channel + 2) % 3] + 40;
}

// Pixels within radius of p whose channel (0 red, 1 green, 2 blue) stands out.
int Coloured(const wxImage& img, const wxPoint& p, int channel, int radius = 2)
{
    // Returns at most 25 for the default radius. The tests ask for more than 3, as an arrow may be
    // thin.
    int n = 0;
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx)
            n += Reddish(img, p + wxPoint(dx, dy), channel);
    return n;
}
} // namespace

TEST_F(ToolPathSceneViewTest, WorkArrowsAreRedGreenBlueModelsTurningWithTheWork)
{
    // A machine of a metre: arrows of about 60 pixels in the flat views.
    Context().Settings().EditAxisParameters([](AxisParameters& p) {
        const double low[3] = {-500, -400, -200}, high[3] = {500, 400, 0};
        for (int i = 0; i < 3; ++i) {
            p.Axis[i].MinPosition = low[i];
            p.Axis[i].MaxPosition = high[i];
        }
    });
    // The machine is switched off so that its planes and lines do not colour the probed pixels,
    // while its size is still set.
    Context().Gui().showCoordSys = true;
    Context().Gui().showMachine = false;
    m_view->LoadSceneModels(Dir(), Dir(), 1);
    m_view->UpdateMachineModel();
    AxisVector offset;
    offset[0] = 20;
    offset[1] = 10;
    Work().SetOffset(offset);
    FollowTheMachine();
    Show({{P(-60, -60, 0), false}, {P(100, 80, 0), false}});
    ZoomOneToOne();
    const wxImage straight = Frame();
    SaveImage(straight, "ToolPathSceneView_WorkArrows");
    // The arrow is 60 units long before scaling, so half the scaled length is the middle of an
    // arrow.
    const float length = 60 * m_view->Frames().CoordScale();
    // Above 40, the probes at half the length are more than 20 mm from the origin and do not meet
    // the end-on Z arrow there.
    ASSERT_GT(length, 40);
    const float half = length / 2;
    // Top view: X to the right, Y up, Z towards the eye over the origin.
    EXPECT_GT(Coloured(straight, Project(P(20 + half, 10, 0)), 0), 3) << "red X arrow";
    EXPECT_GT(Coloured(straight, Project(P(20, 10 + half, 0)), 1), 3) << "green Y arrow";
    EXPECT_GT(Coloured(straight, Project(P(20, 10, 0)), 2), 3) << "blue Z arrow head on";
    // Arrows start at the work origin, so the opposite side must show no red.
    EXPECT_EQ(Coloured(straight, Project(P(20 - half, 10, 0)), 0), 0);

    // Axis 2 is Z. The turn is about the work origin, so the arrows stay at (20, 10) and only
    // their directions change.
    ASSERT_TRUE(Work().SetRotation(2, 90, XyzVector(0, 0, 0)));
    FollowTheMachine();
    const wxImage turned = Frame();
    SaveImage(turned, "ToolPathSceneView_WorkArrowsTurned");
    // Turned by 90 degrees about Z: X points up, Y to the left.
    EXPECT_GT(Coloured(turned, Project(P(20, 10 + half, 0)), 0), 3) << "red X arrow turned";
    EXPECT_GT(Coloured(turned, Project(P(20 - half, 10, 0)), 1), 3) << "green Y arrow turned";
    // The place where the X arrow was before the turn has to be free of red.
    EXPECT_EQ(Coloured(turned, Project(P(20 + half, 10, 0)), 0), 0);
}

TEST_F(ToolPathSceneViewTest, FoamCutterShowsItsWireAtTheToolPosition)
{
    Context().Settings().EditGeneralSettings([](GeneralSettings& g) {
        g.MachineType = MachineKinds::FoamCutter;
        g.FoamWireLen = 100;
    });
    Context().Gui().viewMode = ViewState::ViewFront;
    Context().Gui().showMachine = false;
    // Counts grey pixels among three in a row, which allows the thin wire to be one pixel off to
    // either side.
    auto grey = [](const wxImage& img, const wxPoint& p) {
        int n = 0;
        for (int dx = -1; dx <= 1; ++dx)
            n += Near(img, p.x + dx, p.y, 153, 153, 153, 12);
        return n;
    };
    // Without U and V the wire stands upright at the tool, X 30 from bottom to top. With them its
    // top end follows U to X 70 while the bottom stays at 30.
    const struct {
        int nameU, nameV; // axis names of slots 4 and 5 (7 U, 8 V); 0 none
        double farX;      // where the wire's top end stands
        const char* shot;
    } cases[] = {{0, 0, 30, "ToolPathSceneView_FoamWireUpright"}, {7, 8, 70, "ToolPathSceneView_FoamWireSlanted"}};
    for (const auto& c : cases) {
        const int names[9] = {1, 2, 3, c.nameU, c.nameV, 0, 0, 0, 0};
        Context().Settings().EditAxisMapping([&](AxisMapping& m) { m.Assign(names); });
        // The axis mapping has just changed, so the view has to rebuild its machine model before
        // the frame.
        m_view->UpdateMachineModel();
        Show({{P(0, 0, 0), false}, {P(60, 0, 0), false}});
        ZoomOneToOne();
        AxisVector at = P(30, 0, 0);
        // A negative channel means the axis is not mapped, as in the first case. Only the second
        // case then places the upper end, at U 70 and V 0.
        const int u = TheAxisMapping()->GetChannelOfName(7), v = TheAxisMapping()->GetChannelOfName(8);
        if (u >= 0 && v >= 0) {
            at[u] = 70;
            at[v] = 0;
        }
        m_view->UpdateActualPosition(at, false);
        const wxImage img = Frame();
        SaveImage(img, c.shot);
        // Front view: X to the right, Z up; the wire runs from the floor to its length.
        for (const double t : {0.25, 0.5, 0.75})
            EXPECT_GT(grey(img, Project(P(30 + (c.farX - 30) * t, 0, 100 * t))), 0) << c.shot << " " << t;
        // Halfway up, the slanted wire is at X 30 + 40 * 0.5 = 50 and Z 50. The probe is 15 mm to
        // its right, at X 65, and must show no grey; for the upright wire it is at X 45.
        EXPECT_EQ(grey(img, Project(P(30 + (c.farX - 30) * 0.5 + 15, 0, 50))), 0) << c.shot;
    }
}
